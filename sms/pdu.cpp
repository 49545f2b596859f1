// SMS PDUs read field by field (TS 23.040), in AT replies and listings
// (TS 27.005), and the GSM 7-bit readings of loosely written hex.
#include <algorithm>
#include <array>
#include <cstdio>
#include <exception>
#include <map>
#include <stdexcept>
#include <tuple>
#include <utility>

#include "sms/sms.h"
#include "sms/sms_text.h"

namespace tavrolin::sms {

// Keeps two things beside the message that CodecError carries: the name of the field at fault, and
// the span of paste digits that the fault covers. The caller can then mark the typed digits rather
// than a byte offset.
MalformedPdu::MalformedPdu(const std::string& message, std::string field,
                           Span digits)
    : CodecError(message), field_(std::move(field)), digits_(digits) {}

namespace {

// Both hex_byte and PasteBytes::typed index this with a nibble, so typed hex in every field is
// uppercase whatever case the paste used.
constexpr char kHex[] = "0123456789ABCDEF";

// Gives two uppercase digits for the low byte of `value`. Higher bits are masked away, so 0x1AB
// gives "AB". numbering_plan keeps only the second digit of a nibble through substr(1).
std::string hex_byte(unsigned value) {
  return {kHex[(value >> 4) & 0xF], kHex[value & 0xF]};
}

// Encodes one code point in one to four UTF-8 bytes, chosen by its range. For U+20AC, 0x20AC >> 12
// = 2 gives E2, bits 11-6 give 82, and bits 5-0 give AC: three bytes.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// Walks the UTF-16 text one character at a time with detail::character_at, which returns the code
// point and the units it took. A surrogate pair therefore becomes one four-byte sequence, not two.
std::string utf8(std::u16string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const auto [c, units] = detail::character_at(text, i);
    append_utf8(out, c);
    i += units;
  }
  return out;
}

// Count and noun agree in number: bytes(1) is "1 byte", bytes(3) is "3 bytes".
std::string bytes(std::size_t n) {
  return std::to_string(n) + (n == 1 ? " byte" : " bytes");
}

// Ignored characters are counted as code points minus hex digits used, so a surrogate pair in the
// paste counts once here.
std::size_t code_points(std::u16string_view text) {
  return count_code_points(text);
}

// The bytes the digits of part of a paste make, and where each digit
// stands: the codec's rule, every ASCII hex digit counts.
struct PasteBytes {
  // The decoded bytes, two digits each, high digit first.
  std::string bytes;
  // The paste index of every hex digit kept, in order. The digits of byte k sit at entries 2k and
  // 2k+1, so this vector is always twice as long as `bytes`.
  std::vector<std::size_t> digit_at;
  // Characters in the range that are not hex digits, with a surrogate pair counted once. A
  // paste-wide reading reports it as ignored.
  std::size_t ignored = 0;

  [[nodiscard]] std::size_t size() const noexcept { return bytes.size(); }
  // Goes through unsigned char so that a byte of 0x80 or more reads as 128-255, not as a negative
  // value.
  [[nodiscard]] unsigned at(std::size_t i) const {
    return static_cast<unsigned char>(bytes[i]);
  }
  // The digits of bytes [first, last); an empty range stands at the digit
  // of byte `first`, or after the last digit at the end.
  [[nodiscard]] Span span(std::size_t first, std::size_t last) const {
    // With no digits there is no place to point at, so an empty default Span.
    if (digit_at.empty()) return {};
    // An empty range points where byte `first` would start. Past the last byte it points one past
    // the last digit: with digits at 0,1,3,4 and first = 2, the span is {5, 5}.
    if (last <= first) {
      const std::size_t at =
          first < size() ? digit_at[2 * first] : digit_at.back() + 1;
      return {at, at};
    }
    // From the first digit of byte `first` to one past the second digit of byte last-1. With
    // digits at 2,3,5,6, bytes [0,2) give {2, 7}.
    return {digit_at[2 * first], digit_at[2 * last - 1] + 1};
  }
  // The byte range as it would be typed, uppercase with no separators: bytes 0x0a 0x1f give
  // "0A1F". The PDU's fields show this string.
  [[nodiscard]] std::string typed(std::size_t first, std::size_t last) const {
    std::string out;
    out.reserve(2 * (last - first));
    for (std::size_t i = first; i < last; ++i) {
      out.push_back(kHex[at(i) >> 4]);
      out.push_back(kHex[at(i) & 0xF]);
    }
    return out;
  }
};

// Relies on the caller having passed only units that is_hex_digit accepts, as pair_digits does.
// The tests go up by range: digits, then uppercase, then lowercase. For example 'c' gives 12.
unsigned digit_value(char16_t unit) {
  if (unit <= u'9') return unit - u'0';
  if (unit <= u'F') return unit - u'A' + 10u;
  return unit - u'a' + 10u;
}

// Skips everything but hex digits, so spaces, colons or line breaks may stand between and even
// inside pairs. "0A 1f" gives bytes 0A 1F, digit_at {0,1,3,4} and ignored 1.
PasteBytes pair_digits(std::u16string_view paste, std::size_t begin,
                       std::size_t end) {
  PasteBytes result;
  // Room for the most digits there can be, filled as they come.
  result.digit_at.reserve(end - begin);
  // Two digits make a byte, so half the range bounds the byte count.
  result.bytes.reserve((end - begin) / 2);
  // Digits seen so far; its parity says whether the next digit opens a byte or closes one.
  std::size_t digits = 0;
  std::size_t others = 0;
  // Holds the first digit of a pair until the second arrives and the byte is pushed.
  unsigned high = 0;
  for (std::size_t i = begin; i < end; ++i) {
    const char16_t unit = paste[i];
    if (!is_hex_digit(unit)) {
      // A surrogate pair counts once, as the codec counts it.
      others += !(is_low_surrogate(unit) && i > begin &&
                  is_high_surrogate(paste[i - 1]));
      continue;
    }
    // An even count so far means this digit is the high half of a new byte.
    if (digits % 2 == 0) {
      high = digit_value(unit);
    } else {
      result.bytes.push_back(
          static_cast<char>((high << 4) | digit_value(unit)));
    }
    // Both halves of every byte are recorded, which keeps the 2k and 2k+1 rule that span and the
    // readers rely on.
    result.digit_at.push_back(i);
    ++digits;
  }
  // A lone last digit cannot make a byte, so the whole range fails here, before any byte is
  // returned.
  if (digits % 2 != 0) throw OddHexDigitCount(digits);
  result.ignored = others;
  return result;
}

// A fault found while reading a PDU: the field, its bytes, the sentence.
struct Fault {
  // The field name that ends up in MalformedPdu.
  std::string field;
  // Byte index in PasteBytes where the fault starts; to_error turns [first, last) into digit
  // positions.
  std::size_t first;
  std::size_t last;
  // The sentence shown; read_pdu may put a "Line n: " prefix before it.
  std::string message;
};

// ---------------------------------------------------------------------------
// Meanings of the coded fields.

// TS 23.040 §9.1.2.5: type of number and numbering plan.
std::string_view type_of_number(unsigned ton) {
  // The type of number is three bits, so masking with 7 keeps the index inside the eight names.
  static constexpr std::array<std::string_view, 8> names = {
      "unknown type",       "international",     "national",
      "network specific",   "subscriber number", "alphanumeric",
      "abbreviated number", "reserved type"};
  return names[ton & 7];
}

// The numbering plan is four bits, and values not named here are reserved. For 0x7, hex_byte gives
// "07" and substr(1) keeps "7".
std::string numbering_plan(unsigned npi) {
  switch (npi) {
    case 0x0:
      return "unknown plan";
    case 0x1:
      return "ISDN";
    case 0x3:
      return "data (X.121)";
    case 0x4:
      return "telex";
    case 0x5:
      return "SC specific plan 1";
    case 0x6:
      return "SC specific plan 2";
    case 0x8:
      return "national plan";
    case 0x9:
      return "private plan";
    case 0xA:
      return "ERMES";
    default:
      return "reserved plan " + hex_byte(npi).substr(1);
  }
}

// TS 23.040 §9.1.2.3: semi-octets, the low one first; 1010-1110 are
// *, #, a, b, c; 1111 fills an odd count.
constexpr std::string_view kSemiOctets = "0123456789*#abc";

// TS 23.040 §9.2.3.9.
std::string protocol_identifier(unsigned pid) {
  // A PID of zero is named before the switch, where it would otherwise fall into group 0 as
  // SME-to-SME protocol 00.
  if (pid == 0) return "plain short message, no interworking";
  // The top two bits choose the group: 00 interworking, 01 the message types 0x40-0x7F, 10
  // reserved, 11 for the SC.
  switch (pid >> 6) {
    case 0:
      // In group 00, bit 5 marks telematic interworking and the low five bits name the device or
      // protocol. For example 0x21 gives "telematic interworking, device 01".
      if (pid & 0x20)
        return "telematic interworking, device " + hex_byte(pid & 0x1F);
      return "no telematic interworking, SME-to-SME protocol " +
             hex_byte(pid & 0x1F);
    case 1:
      if (pid == 0x40) return "short message type 0 (acknowledge, discard)";
      // 0x41 to 0x47 are replace types 1 to 7 (0x43 is type 3); 0x40 was named on the line above.
      if (pid <= 0x47)
        return "replace short message type " + std::to_string(pid - 0x40);
      if (pid == 0x5E) return "Enhanced Message Service (obsolete)";
      if (pid == 0x5F) return "return call message";
      if (pid == 0x7C) return "ANSI-136 R-DATA";
      if (pid == 0x7D) return "ME data download";
      if (pid == 0x7E) return "ME de-personalization short message";
      if (pid == 0x7F) return "(U)SIM data download";
      return "reserved";
    case 2:
      return "reserved";
    default:
      return "SC specific use";
  }
}

// How a TP-DCS value is read: the payload steers read_user_data, and `meaning` is the field's
// text.
struct Coding {
  Payload payload = Payload::gsm7;
  std::string meaning;
  // Set when a reserved alphabet or group was read as GSM 7-bit; read_dcs then adds a note.
  bool reserved = false;
};

// The class is in the low two bits of the DCS; 0x11 gives "class 1 (ME-specific)".
std::string message_class(unsigned bits) {
  static constexpr std::array<std::string_view, 4> names = {
      "class 0 (flash)", "class 1 (ME-specific)", "class 2 (SIM-specific)",
      "class 3 (TE-specific)"};
  return std::string(names[bits & 3]);
}

// TS 23.038 §4: the data coding scheme's groups.
Coding data_coding(unsigned dcs) {
  // The default GSM 7-bit payload is the one the reserved groups below return unchanged.
  Coding coding;
  // Empty for the payloads that have no alphabet name here.
  const auto alphabet_name = [](Payload p) -> std::string {
    switch (p) {
      case Payload::gsm7:
        return "GSM 7-bit";
      case Payload::data:
        return "8-bit data";
      case Payload::ucs2:
        return "UCS-2";
      default:
        return "";
    }
  };
  // The high nibble picks the coding group.
  const unsigned group = dcs >> 4;
  // Groups 0-7 split the low byte: bit 5 compressed, bit 4 class present, bits 3-2 alphabet, bits
  // 1-0 class.
  if (group <= 0x7) {
    // General data coding (00xx) and marked for automatic deletion (01xx).
    const unsigned alphabet = (dcs >> 2) & 3;
    // Alphabet 11 is reserved, and it is read as GSM 7-bit.
    if (alphabet == 3) {
      coding.reserved = true;
      coding.payload = Payload::gsm7;
      coding.meaning = "reserved alphabet 11, read as GSM 7-bit";
    } else {
      // 00 is GSM 7-bit, 01 is 8-bit data and 10 is UCS-2; 0x08 has alphabet bits 10, so UCS-2.
      coding.payload = alphabet == 0   ? Payload::gsm7
                       : alphabet == 1 ? Payload::data
                                       : Payload::ucs2;
      coding.meaning = alphabet_name(coding.payload);
    }
    // Compressed user data is not decoded, so the payload becomes compressed while the meaning
    // keeps the alphabet name. 0x24 reads "8-bit data, compressed".
    if (dcs & 0x20) {
      coding.meaning += ", compressed";
      coding.payload = Payload::compressed;
    }
    // The class bits mean something only when bit 4 is set.
    if (dcs & 0x10) coding.meaning += ", " + message_class(dcs);
    // Groups 4-7 repeat groups 0-3, with automatic deletion added.
    if (group >= 0x4) coding.meaning += ", marked for automatic deletion";
    return coding;
  }
  // Groups 8 to B hold no coding and are read as the default alphabet.
  if (group <= 0xB) {
    // TS 23.038 §4: reserved groups are read as the default alphabet.
    coding.reserved = true;
    coding.meaning = "reserved coding group, read as GSM 7-bit";
    return coding;
  }
  // Groups C, D and E are message waiting: C discard, D store in GSM 7-bit, E store in UCS-2. Bit
  // 3 is the sense and bits 1-0 the kind. 0xD9 reads "GSM 7-bit, message waiting: fax waiting,
  // store message".
  if (group <= 0xE) {
    static constexpr std::array<std::string_view, 4> kinds = {
        "voicemail", "fax", "e-mail", "other message"};
    coding.payload = group == 0xE ? Payload::ucs2 : Payload::gsm7;
    coding.meaning = alphabet_name(coding.payload) +
                     ", message waiting: " + std::string(kinds[dcs & 3]) +
                     ((dcs & 0x08) ? " waiting" : " no longer waiting") +
                     (group == 0xC ? ", discard message" : ", store message");
    return coding;
  }
  // Group F: bit 2 chooses 8-bit data over GSM 7-bit, and the class is always given. 0xF6 is data,
  // class 2.
  coding.payload = (dcs & 0x04) ? Payload::data : Payload::gsm7;
  coding.meaning = alphabet_name(coding.payload) + ", " + message_class(dcs);
  return coding;
}

// TS 23.040 §9.2.3.15.
std::string status_meaning(unsigned st) {
  // Values 0 to 2 are the named outcomes of a completed delivery.
  if (st <= 0x02) {
    static constexpr std::array<std::string_view, 3> done = {
        "received by the recipient", "forwarded, delivery not confirmed",
        "replaced by the SC"};
    return "delivered: " + std::string(done[st]);
  }
  // The rest go by range: 03-1F delivered, 20-3F, 40-5F and 60-7F the three error kinds, 80 and
  // above reserved.
  if (st < 0x20) return "delivered: reserved or SC-specific value";
  if (st < 0x40) return "temporary error, SC still trying";
  if (st < 0x60) return "permanent error, SC not trying any more";
  if (st < 0x80) return "temporary error, SC not trying any more";
  return "reserved value";
}

// TS 23.038 §6.2.1.2.4: national language identifiers.
std::string language_name(unsigned id) {
  // Identifiers past the table, such as 0x0E, are shown as "language 0E".
  static constexpr std::array<std::string_view, 14> names = {
      "reserved", "Turkish", "Spanish", "Portuguese", "Bengali",
      "Gujarati", "Hindi",   "Kannada", "Malayalam",  "Oriya",
      "Punjabi",  "Tamil",   "Telugu",  "Urdu"};
  return id < names.size() ? std::string(names[id])
                           : "language " + hex_byte(id);
}

// TS 23.040 §9.2.3.24: information elements the reading names.
std::string element_name(unsigned iei) {
  // Identifiers 0x0A-0x1F share one EMS name; any identifier not listed gets a generic name rather
  // than a fault.
  switch (iei) {
    case 0x00:
      return "concatenation, 8-bit reference";
    case 0x01:
      return "special SMS message indication";
    case 0x04:
      return "application ports, 8-bit";
    case 0x05:
      return "application ports, 16-bit";
    case 0x06:
      return "SMSC control parameters";
    case 0x07:
      return "UDH source indicator";
    case 0x08:
      return "concatenation, 16-bit reference";
    case 0x09:
      return "wireless control message protocol";
    case 0x20:
      return "RFC 822 e-mail header";
    case 0x21:
      return "hyperlink format element";
    case 0x22:
      return "reply address element";
    case 0x23:
      return "enhanced voice mail information";
    case 0x24:
      return "national language single shift";
    case 0x25:
      return "national language locking shift";
    default:
      if (iei >= 0x0A && iei <= 0x1F)
        return "Enhanced Messaging Service element";
      return "element not named here";
  }
}

// ---------------------------------------------------------------------------

// Reads one TPDU, and its SMSC part before it, into a message.
class PduReader {
 public:
  // Holds references to the bytes and the message, so both must outlive the reader. Each read step
  // appends one field to the message in PDU order.
  PduReader(const PasteBytes& bytes, SmsMessage& message)
      : b_(bytes), m_(message) {}

  // The first octet decides the message type and so the order of the fields that follow. Each step
  // takes bytes from pos_ and throws a Fault as soon as one does not fit.
  void read(bool with_smsc) {
    m_.has_smsc = with_smsc;
    if (with_smsc) read_smsc();
    // Kept so that the first octet's field and any fault in it point at its own digits.
    const std::size_t first = pos_;
    const unsigned fo = take("First octet");
    // Sets m_.type, vpf_ and udhi_, which the switch, read_validity and read_user_data read, so it
    // must come before them.
    read_first_octet(fo, first);
    // DELIVER: OA, PID, DCS, SCTS, UD. SUBMIT: MR, DA, PID, DCS, VP, UD. STATUS-REPORT: MR, RA,
    // SCTS, DT, ST, then the optional tail.
    switch (m_.type) {
      case MessageType::deliver:
        read_address("TP-OA", "sender");
        read_pid();
        read_dcs();
        read_timestamp("TP-SCTS", "sent to the SC");
        read_user_data();
        break;
      case MessageType::submit:
        read_reference();
        read_address("TP-DA", "recipient");
        read_pid();
        read_dcs();
        read_validity();
        read_user_data();
        break;
      case MessageType::status_report:
        read_reference();
        read_address("TP-RA", "recipient");
        read_timestamp("TP-SCTS", "the message reached the SC");
        read_timestamp("TP-DT", "discharged");
        read_status();
        read_report_tail();
        break;
    }
    // Bytes left over count as a fault, so only a reading that uses every byte succeeds. read_pdu
    // depends on this to choose between reading with and without the SMSC part.
    if (pos_ != b_.size())
      throw Fault{"TP-UD", pos_, b_.size(),
                  std::to_string(b_.size() - pos_) +
                      " bytes follow the end of the PDU."};
  }

  // How many bytes the reading has used so far.
  [[nodiscard]] std::size_t position() const noexcept { return pos_; }

 private:
  // At the end this throws with the empty range [pos_, pos_). to_error widens such a range to the
  // last byte's digits.
  unsigned take(const char* field) {
    if (pos_ >= b_.size())
      throw Fault{field, pos_, pos_,
                  "The PDU ends before " + std::string(field) + "."};
    return b_.at(pos_++);
  }

  // Records the field with the paste digits of bytes [first, last), its typed hex and its meaning.
  void add(std::string name, std::size_t first, std::size_t last,
           std::string typed, std::string meaning) {
    m_.fields.push_back({std::move(name), b_.span(first, last),
                         std::move(typed), std::move(meaning)});
  }

  // TS 23.040 §9.2.3.11: seven octets of swapped semi-octets, the time zone
  // in quarters of an hour with its sign in bit 3.
  std::string timestamp(const char* field, std::size_t first) {
    // Year, month, day, hour, minute, second, and the zone in quarter hours.
    std::array<unsigned, 7> v{};
    // Each octet holds its digits swapped: the low nibble is the tens digit, so 0x21 reads 12.
    for (std::size_t i = 0; i < 7; ++i) {
      const unsigned octet = b_.at(first + i);
      const unsigned low = octet & 0xF;
      const unsigned high = octet >> 4;
      // In the seventh octet, bit 3 is the zone's sign, so only the low three bits are tens.
      const unsigned tens = i == 6 ? (low & 7) : low;
      // A nibble above 9 is not a digit; the fault covers just that octet.
      if (tens > 9 || high > 9)
        throw Fault{field, first + i, first + i + 1,
                    std::string(field) + ": the octet " + hex_byte(octet) +
                        " is not two decimal digits."};
      v[i] = tens * 10 + high;
    }
    // Bit 3 of the zone octet set means behind UTC, shown as a minus sign.
    const bool west = (b_.at(first + 6) & 0x08) != 0;
    // "20YY-MM-DD hh:mm:ss +hh:mm", every number two digits; written by
    // hand, as a listing holds thousands.
    std::string text = "20YY-MM-DD hh:mm:ss +hh:mm";
    // Writes two decimal digits at `at`; the tens digit is taken mod 10, so the slot stays two
    // characters.
    const auto put = [&](std::size_t at, unsigned value) {
      text[at] = static_cast<char>('0' + value / 10 % 10);
      text[at + 1] = static_cast<char>('0' + value % 10);
    };
    // Offsets 2, 5, 8, 11, 14 and 17 are YY, MM, DD, hh, mm and ss in the template; the leading
    // "20" is fixed.
    for (std::size_t i = 0; i < 6; ++i) put(2 + 3 * i, v[i]);
    text[20] = west ? '-' : '+';
    // Quarter hours become hours and minutes: the zone octet 0x90 reads 9, which gives 02 and 15,
    // so "+02:15".
    put(21, v[6] / 4);
    put(24, (v[6] % 4) * 15);
    return text;
  }

  // Checks that seven bytes remain before `timestamp` reads any of them, so its b_.at calls stay
  // inside the bytes.
  void read_timestamp(const char* field, const char* what) {
    const std::size_t first = pos_;
    if (b_.size() - pos_ < 7)
      throw Fault{field, pos_, b_.size(),
                  "The PDU ends inside " + std::string(field) + "."};
    pos_ += 7;
    add(field, first, pos_, b_.typed(first, pos_),
        timestamp(field, first) + ", " + what);
  }

  // TS 24.011 §8.2.5.1 and TS 24.008 §10.5.4.9: the SMSC's address, its
  // length in octets, type included.
  void read_smsc() {
    const std::size_t first = pos_;
    // The SMSC length counts the type octet and the number's octets, not itself.
    const unsigned length = take("SMSC");
    // A zero length is the whole SMSC part, a single byte.
    if (length == 0) {
      add("SMSC", first, pos_, "00", "none given: the phone's own SMSC");
      return;
    }
    // Eleven octets is the largest this reading accepts: a type octet and ten octets of digits.
    if (length > 11)
      throw Fault{
          "SMSC", first, pos_,
          "The SMSC length " + hex_byte(length) + " is more than 11 octets."};
    if (b_.size() - pos_ < length)
      throw Fault{
          "SMSC", first, pos_,
          "The SMSC length " + hex_byte(length) + " is longer than the PDU."};
    // The type of address is the first octet the length counts.
    const unsigned toa = b_.at(pos_);
    // The remaining length-1 octets hold up to 2*(length-1) digits. With up_to_fill, an F in the
    // last place ends an odd count: length 07 with type 91 has room for twelve digits.
    const std::string number =
        semi_octets("SMSC", pos_ + 1, pos_ + length, 2 * (length - 1), true);
    pos_ += length;
    // Typed as length, type, then the digit octets from first+2, which skips the two already
    // shown.
    add("SMSC", first, pos_,
        hex_byte(length) + " " + hex_byte(toa) + " " +
            b_.typed(first + 2, pos_),
        address_meaning(number, toa));
  }

  // Digits of an address; `up_to_fill`: the count is a bound and F ends it.
  std::string semi_octets(const char* field, std::size_t first,
                          std::size_t last, std::size_t count,
                          bool up_to_fill) {
    // Digits come low nibble first from octet first + i/2.
    std::string digits;
    for (std::size_t i = 0; i < count; ++i) {
      const unsigned octet = b_.at(first + i / 2);
      const unsigned digit = (i % 2 == 0) ? (octet & 0xF) : (octet >> 4);
      // F is fill: it is allowed only as the very last semi-octet and only when the count is a
      // bound. read_address passes the exact count, so an F anywhere there throws.
      if (digit == 0xF) {
        if (up_to_fill && i + 1 == count) break;
        throw Fault{field, first + i / 2, first + i / 2 + 1,
                    std::string(field) + ": the fill digit F stands among " +
                        "the address's digits."};
      }
      // Nibbles A to E map to *, #, a, b, c; F never gets here, since the branch above breaks or
      // throws on it.
      digits.push_back(kSemiOctets[digit]);
    }
    (void)last;
    return digits;
  }

  // Type of number 1 is international and gets a leading +. An empty value reads "no address".
  static std::string address_meaning(const std::string& value, unsigned toa) {
    const unsigned ton = (toa >> 4) & 7;
    std::string shown = (ton == 1 ? "+" : "") + value;
    if (value.empty()) shown = "no address";
    return shown + ", " + std::string(type_of_number(ton)) + ", " +
           numbering_plan(toa & 0xF);
  }

  // TS 23.040 §9.1.2.5: length in useful semi-octets, type, value; an
  // alphanumeric value is GSM 7-bit packed.
  void read_address(const char* field, const char* role) {
    // The length counts digits, not octets: 11 digits take (11+1)/2 = 6 octets, the last one's
    // high nibble being F.
    const std::size_t first = pos_;
    const unsigned length = take(field);
    // More than 20 digits throws before any bytes are taken.
    if (length > 20)
      throw Fault{field, first, pos_,
                  "The address length " + hex_byte(length) +
                      " is more than 20 digits."};
    const std::size_t octets = (length + 1) / 2;
    // The type octet and the value octets must both fit in what is left.
    if (b_.size() - pos_ < 1 + octets)
      throw Fault{field, first, pos_,
                  "The address length " + hex_byte(length) +
                      " is longer than the PDU."};
    const unsigned toa = b_.at(pos_++);
    const std::size_t value = pos_;
    pos_ += octets;
    const unsigned ton = (toa >> 4) & 7;
    std::string meaning;
    // Type 5 is alphanumeric. The length counts semi-octets of 4 bits, so 4*length/7 septets fit:
    // length 14 is 56 bits, 8 septets.
    if (ton == 5) {
      const std::string_view packed(b_.bytes.data() + value, octets);
      const Gsm7Text name = decode_gsm7_packed(packed, (4 * length) / 7, 0);
      // The message keeps the address as UTF-8, while the field shows it quoted.
      m_.address = utf8(name.text);
      meaning = "\"" + m_.address + "\", alphanumeric";
    } else {
      // A numeric address takes exactly `length` digits, so an F among them throws.
      m_.address = semi_octets(field, value, pos_, length, false);
      if (ton == 1) m_.address.insert(0, "+");
      // The + is stripped before address_meaning, which adds its own for international numbers.
      meaning = address_meaning(m_.address.substr(ton == 1 ? 1 : 0), toa);
    }
    // Typed as length and type, then the value octets if there are any.
    add(field, first, pos_,
        hex_byte(length) + " " + hex_byte(toa) +
            (octets ? " " + b_.typed(value, pos_) : ""),
        meaning + ", " + role);
  }

  // TS 23.040 §9.2.3.1-5, 17, 23, 25, 26: the first octet's flags.
  void read_first_octet(unsigned fo, std::size_t first) {
    // The low two bits give the message type: 00 DELIVER, 01 SUBMIT, 10 STATUS-REPORT, 11
    // reserved.
    const unsigned mti = fo & 3;
    std::string meaning;
    // Bit 6, the user data header indicator, is read the same way for all three types.
    const bool udhi = (fo & 0x40) != 0;
    switch (mti) {
      case 0:
        m_.type = MessageType::deliver;
        meaning = "SMS-DELIVER";
        // Bit 2 set means no more messages are waiting.
        meaning += (fo & 0x04) ? ", no more messages waiting"
                               : ", more messages waiting";
        if (fo & 0x20) meaning += ", status report requested";
        if (fo & 0x80) meaning += ", reply path set";
        break;
      case 1: {
        m_.type = MessageType::submit;
        meaning = "SMS-SUBMIT";
        if (fo & 0x04) meaning += ", reject duplicates";
        // Bits 4-3 give the validity period format for read_validity: first octet 0x11 gives 2,
        // relative.
        vpf_ = (fo >> 3) & 3;
        static constexpr std::array<std::string_view, 4> formats = {
            "no validity period", "enhanced validity period",
            "relative validity period", "absolute validity period"};
        meaning += ", " + std::string(formats[vpf_]);
        if (fo & 0x20) meaning += ", status report requested";
        if (fo & 0x80) meaning += ", reply path set";
        break;
      }
      case 2:
        m_.type = MessageType::status_report;
        meaning = "SMS-STATUS-REPORT";
        meaning += (fo & 0x04) ? ", no more messages waiting"
                               : ", more messages waiting";
        // In a status report, bit 5 tells whether the report is for an SMS-COMMAND or an
        // SMS-SUBMIT.
        meaning += (fo & 0x20) ? ", reports an SMS-COMMAND"
                               : ", reports an SMS-SUBMIT";
        break;
      // Type 11 is reserved; the fault marks the first octet alone.
      default:
        throw Fault{"First octet", first, first + 1,
                    "The first octet " + hex_byte(fo) +
                        " gives the message type 11, which is reserved."};
    }
    // Kept for read_user_data, which reads a header only when this is set.
    udhi_ = udhi;
    if (udhi) meaning += ", user data header present";
    add("First octet", first, first + 1, hex_byte(fo), meaning);
  }

  // The message reference is one byte, shown in decimal.
  void read_reference() {
    const std::size_t first = pos_;
    const unsigned mr = take("TP-MR");
    add("TP-MR", first, pos_, hex_byte(mr),
        "message reference " + std::to_string(mr));
  }

  // One byte, named by protocol_identifier.
  void read_pid() {
    const std::size_t first = pos_;
    const unsigned pid = take("TP-PID");
    add("TP-PID", first, pos_, hex_byte(pid), protocol_identifier(pid));
  }

  // Stores the coding for read_user_data, which reads septets or octets by it. A status report
  // whose TP-PI leaves out TP-DCS keeps the default GSM 7-bit.
  void read_dcs() {
    const std::size_t first = pos_;
    const unsigned dcs = take("TP-DCS");
    coding_ = data_coding(dcs);
    add("TP-DCS", first, pos_, hex_byte(dcs), coding_.meaning);
    // The reading goes on, so a reserved DCS leaves a note rather than a fault.
    if (coding_.reserved)
      m_.notes.push_back("TP-DCS " + hex_byte(dcs) +
                         " is reserved; read as GSM 7-bit, as the standard "
                         "has a receiver read it.");
  }

  // Four ranges: vp 0 is 5 min, vp 143 is 12 h; vp 167 is 12 h plus 24 × 30 min, which is "24 h 0
  // min"; vp 170 is 4 days and vp 200 is 8 weeks.
  static std::string relative_period(unsigned vp) {
    // TS 23.040 §9.2.3.12.1.
    const auto minutes = [](unsigned m) {
      return std::to_string(m / 60) + " h " + std::to_string(m % 60) + " min";
    };
    if (vp <= 143) return minutes((vp + 1) * 5);
    if (vp <= 167) return minutes(12 * 60 + (vp - 143) * 30);
    if (vp <= 196) return std::to_string(vp - 166) + " days";
    return std::to_string(vp - 192) + " weeks";
  }

  // TS 23.040 §9.2.3.12: none, relative (1 octet), absolute or enhanced
  // (7 octets).
  void read_validity() {
    // Format 0 has no TP-VP byte at all, so nothing is taken or added.
    const std::size_t first = pos_;
    switch (vpf_) {
      case 0:
        return;
      // Relative format: one byte.
      case 2: {
        const unsigned vp = take("TP-VP");
        add("TP-VP", first, pos_, hex_byte(vp),
            "valid for " + relative_period(vp));
        return;
      }
      // Absolute format: a seven-octet timestamp like TP-SCTS.
      case 3:
        read_timestamp("TP-VP", "valid until then");
        return;
      // Format 1, enhanced: the seven bytes are checked first. pos_ moves only after the meaning
      // is built, so every b_.at(pos_ + k) below stays within them.
      default: {
        if (b_.size() - pos_ < 7)
          throw Fault{"TP-VP", pos_, b_.size(), "The PDU ends inside TP-VP."};
        const unsigned indicator = b_.at(pos_);
        std::string meaning;
        // The low three bits of the first octet choose: 0 none, 1 a relative byte, 2 seconds in
        // one byte, 3 hh:mm:ss in swapped semi-octets.
        switch (indicator & 7) {
          case 0:
            meaning = "enhanced: no validity period";
            break;
          case 1:
            meaning = "enhanced: valid for " + relative_period(b_.at(pos_ + 1));
            break;
          case 2:
            meaning =
                "enhanced: valid for " + std::to_string(b_.at(pos_ + 1)) + " s";
            break;
          case 3: {
            // Low nibble first, as in the timestamps: 0x21 gives "12". The nibbles are not checked
            // to be decimal.
            const auto bcd = [&](std::size_t i) {
              const unsigned o = b_.at(pos_ + i);
              return std::to_string(o & 0xF) + std::to_string(o >> 4);
            };
            meaning =
                "enhanced: valid for " + bcd(1) + ":" + bcd(2) + ":" + bcd(3);
            break;
          }
          default:
            // Formats 4 to 7 are reserved; the fault marks the indicator octet.
            throw Fault{"TP-VP", pos_, pos_ + 1,
                        "TP-VP: the enhanced format " +
                            std::to_string(indicator & 7) + " is reserved."};
        }
        // Bit 6 marks a single-shot attempt.
        if (indicator & 0x40) meaning += ", single shot";
        pos_ += 7;
        add("TP-VP", first, pos_, b_.typed(first, pos_), meaning);
        return;
      }
    }
  }

  // One byte, named by status_meaning.
  void read_status() {
    const std::size_t first = pos_;
    const unsigned st = take("TP-ST");
    add("TP-ST", first, pos_, hex_byte(st), status_meaning(st));
  }

  // TS 23.040 §9.2.2.3: after TP-ST, an optional TP-PI says which of
  // TP-PID, TP-DCS and TP-UDL follow.
  void read_report_tail() {
    // The tail is optional: a report that ends after TP-ST adds no TP-PI field.
    if (pos_ == b_.size()) return;
    const std::size_t first = pos_;
    // Bits 0 to 2 say which of PID, DCS and UDL follow, in that order.
    const unsigned pi = take("TP-PI");
    std::string meaning = "present:";
    if (pi & 1) meaning += " TP-PID";
    if (pi & 2) meaning += " TP-DCS";
    if (pi & 4) meaning += " TP-UDL";
    if ((pi & 7) == 0) meaning += " none";
    add("TP-PI", first, pos_, hex_byte(pi), meaning);
    // DCS is read before the user data so that read_user_data sees its coding. With no DCS bit,
    // coding_ stays GSM 7-bit.
    if (pi & 1) read_pid();
    if (pi & 2) read_dcs();
    if (pi & 4) read_user_data();
  }

  // TS 23.040 §9.2.3.24: the header's elements.
  void read_header(std::size_t ud, std::size_t ud_end) {
    // pos_ is at the first user data byte, so `first` is where TP-UDHL stands.
    const std::size_t first = pos_;
    // The header length counts the bytes after itself.
    const unsigned udhl = take("TP-UDHL");
    // The length octet and the header must fit within the user data [ud, ud_end).
    if (ud + 1 + udhl > ud_end)
      throw Fault{"TP-UDHL", first, pos_,
                  "The user data header length " + hex_byte(udhl) +
                      " is longer than the user data."};
    add("TP-UDHL", first, pos_, hex_byte(udhl),
        std::to_string(udhl) + " bytes of user data header");
    const std::size_t end = pos_ + udhl;
    // Each element is an identifier, a length and that many bytes, and all of it must end by
    // `end`.
    while (pos_ < end) {
      const std::size_t ie = pos_;
      const unsigned iei = b_.at(pos_++);
      // An identifier as the header's last byte leaves no room for its length.
      if (pos_ >= end)
        throw Fault{"UDH", ie, end,
                    "The user data header ends inside the element " +
                        hex_byte(iei) + "."};
      const unsigned length = b_.at(pos_++);
      // The error shows both the length the element gives and the bytes left in the header.
      if (end - pos_ < length)
        throw Fault{"UDH IEI " + hex_byte(iei), ie, end,
                    "The element " + hex_byte(iei) + " says " +
                        std::to_string(length) + " bytes but " +
                        std::to_string(end - pos_) +
                        " remain in the user data header."};
      const std::size_t data = pos_;
      pos_ += length;
      // element_meaning may throw, add notes, or set the message's concatenation.
      add("UDH IEI " + hex_byte(iei), ie, pos_,
          hex_byte(iei) + " " + hex_byte(length) +
              (length ? " " + b_.typed(data, pos_) : ""),
          element_meaning(iei, data, length));
    }
  }

  std::string element_meaning(unsigned iei, std::size_t data,
                              std::size_t length) {
    std::string name = element_name(iei);
    // The span starts at data - 2, the identifier's byte, and covers the length byte and data too.
    const auto bad = [&](std::size_t want) {
      return Fault{"UDH IEI " + hex_byte(iei), data - 2, data + length,
                   "The element " + hex_byte(iei) + " (" + name +
                       ") should have " + std::to_string(want) +
                       " bytes, not " + std::to_string(length) + "."};
    };
    switch (iei) {
      case 0x00:
      case 0x08: {
        // §9.2.3.24.1 and §9.2.3.24.8.
        const std::size_t want = iei == 0 ? 3 : 4;
        if (length != want) throw bad(want);
        const unsigned ref =
            iei == 0 ? b_.at(data) : (b_.at(data) << 8) | b_.at(data + 1);
        const unsigned total = b_.at(data + want - 2);
        const unsigned seq = b_.at(data + want - 1);
        std::string meaning = name + " " + std::to_string(ref) + ", part " +
                              std::to_string(seq) + " of " +
                              std::to_string(total);
        // Such an element sets no concatenation, so join treats the message as one on its own.
        if (total == 0 || seq == 0 || seq > total) {
          // The standard has a receiver ignore such an element.
          m_.notes.push_back("The concatenation element says part " +
                             std::to_string(seq) + " of " +
                             std::to_string(total) +
                             "; it is ignored, as the standard says.");
          return meaning + " (ignored)";
        }
        // A second valid concatenation element in the same header replaces the first.
        m_.concatenation = Concatenation{ref, total, seq};
        return meaning;
      }
      // The destination port comes first, then the source.
      case 0x04:
        // §9.2.3.24.3.
        if (length != 2) throw bad(2);
        return name + ": to " + std::to_string(b_.at(data)) + ", from " +
               std::to_string(b_.at(data + 1));
      // Both 16-bit ports are big-endian, destination first.
      case 0x05:
        // §9.2.3.24.4.
        if (length != 4) throw bad(4);
        return name + ": to " +
               std::to_string((b_.at(data) << 8) | b_.at(data + 1)) +
               ", from " +
               std::to_string((b_.at(data + 2) << 8) | b_.at(data + 3));
      // The language is named and noted, but decoding stays with the default and extension tables.
      case 0x24:
      case 0x25: {
        // §9.2.3.24.15 and §9.2.3.24.16; no national table is built in.
        if (length != 1) throw bad(1);
        const std::string language = language_name(b_.at(data));
        const std::string shift =
            iei == 0x24 ? "single shift" : "locking shift";
        m_.notes.push_back("The header names the " + language + " " + shift +
                           " table; the default alphabet and extension table "
                           "were used.");
        return name + ": " + language + " (default table used)";
      }
      // Other elements are named only; their data is kept in the field's typed hex.
      default:
        return name;
    }
  }

  // TS 23.040 §9.2.3.16 and §9.2.3.24: the length in septets for GSM 7-bit
  // (header and fill bits included), in octets otherwise; the header, then
  // the text.
  void read_user_data() {
    const std::size_t first = pos_;
    const unsigned udl = take("TP-UDL");
    // Only GSM 7-bit counts TP-UDL in septets; reserved codings were already turned into GSM
    // 7-bit.
    const bool septets = coding_.payload == Payload::gsm7;
    // Septets rounded up to whole octets: 160 septets take 140 octets, 10 take (70+7)/8 = 9.
    const std::size_t octets = septets ? (7 * udl + 7) / 8 : udl;
    const std::size_t remaining = b_.size() - pos_;
    const std::string unit = septets ? " septets" : " bytes";
    // 160 septets or 140 bytes is the most one SMS holds.
    if (septets ? udl > 160 : udl > 140)
      throw Fault{"TP-UDL", first, pos_,
                  "TP-UDL says " + std::to_string(udl) + unit +
                      "; one SMS holds at most " +
                      (septets ? "160 septets." : "140 bytes.")};
    // The user data must be exactly the rest of the PDU. read_user_data is last in every message
    // type, so this catches both short and trailing bytes.
    if (octets != remaining) {
      std::string message = "TP-UDL says " + std::to_string(udl) + unit +
                            " but " + std::to_string(remaining) +
                            " bytes of user data follow";
      // When more bytes follow, the message says how many octets the septets need, which points at
      // the extra bytes.
      if (septets && remaining > octets)
        message += "; " + std::to_string(udl) + " septets take " +
                   std::to_string(octets);
      throw Fault{"TP-UDL", first, pos_, message + "."};
    }
    add("TP-UDL", first, pos_, hex_byte(udl),
        std::to_string(udl) + unit + " of user data");
    const std::size_t ud = pos_;
    const std::size_t ud_end = pos_ + octets;
    std::size_t header_octets = 0;
    // TP-UDL of zero leaves no room for a header even when the flag is set.
    if (udhi_ && udl > 0) {
      read_header(ud, ud_end);
      header_octets = pos_ - ud;
    }
    m_.payload = coding_.payload;
    const std::size_t text_first = pos_;
    switch (coding_.payload) {
      case Payload::gsm7: {
        // §9.2.3.24: fill bits bring the text to a septet boundary.
        const std::size_t header_septets = (8 * header_octets + 6) / 7;
        const auto fill =
            static_cast<unsigned>(7 * header_septets - 8 * header_octets);
        // The septet count includes the header's septets, so it must cover at least them.
        if (udl < header_septets)
          throw Fault{"TP-UDL", first, first + 1,
                      "TP-UDL says " + std::to_string(udl) +
                          " septets but the user data header takes " +
                          std::to_string(header_septets) + "."};
        // Septets left for the text.
        const std::size_t count = udl - header_septets;
        // fill + 7 × count works out to 7 × udl - 8 × header_octets. The octets TP-UDL gave cover
        // that, so unpack_septets is given enough bits.
        const std::string_view packed(b_.bytes.data() + text_first,
                                      ud_end - text_first);
        // Unpacking starts `fill` bits into the first octet after the header; fill is 0 to 6.
        const std::string codes = unpack_septets(packed, count, fill);
        Gsm7Text text = decode_gsm7(codes);
        // link_septets pairs an escape with its next septet exactly as decode_gsm7 does, so
        // unit_digits has one span for each text unit.
        link_septets(codes, text_first, fill);
        // Septets are numbered from 1 in the notes; the last note covers an escape with nothing
        // after it.
        for (const std::size_t at : text.unknown_escapes)
          m_.notes.push_back(
              "An escape at septet " + std::to_string(at + 1) +
              (at + 1 < codes.size()
                   ? " comes before " +
                         hex_byte(static_cast<unsigned char>(codes[at + 1])) +
                         ", which the extension table lacks; read as its "
                         "default character."
                   : " ends the text; read as a space."));
        m_.text = std::move(text.text);
        std::string meaning =
            "GSM 7-bit, " + std::to_string(count) + " septets";
        if (fill)
          meaning += " after " + std::to_string(fill) + " fill bit" +
                     (fill == 1 ? "" : "s");
        // The TP-UD field covers only the text's bytes; the header elements have fields of their
        // own.
        add("TP-UD", text_first, ud_end, b_.typed(text_first, ud_end), meaning);
        break;
      }
      case Payload::ucs2: {
        // Bytes left after the header, two for each UTF-16 unit.
        const std::size_t count = ud_end - text_first;
        // An odd byte count throws and points at the last byte.
        if (count % 2)
          throw Fault{"TP-UD", ud_end - 1, ud_end,
                      "TP-UD: UCS-2 text of " + std::to_string(count) +
                          " bytes has an odd byte count."};
        // Units are big-endian: bytes 00 41 give 'A'.
        m_.text.resize(count / 2);
        m_.unit_digits.resize(count / 2);
        // A unit's digits: from its first byte's first digit to its second
        // byte's last.
        const std::size_t* const digit_at = b_.digit_at.data();
        // digit_at[2i] is the first digit of byte i, and digit_at[2i + 3] the second digit of byte
        // i + 1.
        for (std::size_t k = 0, i = text_first; i < ud_end; ++k, i += 2) {
          m_.text[k] = static_cast<char16_t>((b_.at(i) << 8) | b_.at(i + 1));
          m_.unit_digits[k] = {digit_at[2 * i], digit_at[2 * i + 3] + 1};
        }
        // Runs after the text is filled, since a pair is checked across two units.
        check_surrogates(text_first);
        add("TP-UD", text_first, ud_end, b_.typed(text_first, ud_end),
            "UCS-2, " + std::to_string(count / 2) + " units");
        break;
      }
      // Data and compressed payloads are kept as raw bytes and are not read as text.
      case Payload::data:
      case Payload::compressed:
        m_.data = b_.bytes.substr(text_first, ud_end - text_first);
        add("TP-UD", text_first, ud_end, b_.typed(text_first, ud_end),
            coding_.payload == Payload::data
                ? "8-bit data, " + bytes(m_.data.size()) + ", not text"
                : "compressed text (TS 23.042), " + bytes(m_.data.size()) +
                      ", not decoded");
        break;
      case Payload::none:
        break;
    }
    // Leaves pos_ at the end of the user data whichever payload branch ran.
    pos_ = ud_end;
  }

  // A high surrogate needs a low one after it, and a low one needs a high one before it. The error
  // gives the unit in hex and its byte number from 1.
  void check_surrogates(std::size_t text_first) {
    const std::u16string& t = m_.text;
    for (std::size_t i = 0; i < t.size(); ++i) {
      const bool paired = is_high_surrogate(t[i])
                              ? i + 1 < t.size() && is_low_surrogate(t[i + 1])
                              : !is_low_surrogate(t[i]) ||
                                    (i > 0 && is_high_surrogate(t[i - 1]));
      if (!paired) {
        const std::size_t byte = text_first + 2 * i;
        throw Fault{"TP-UD", byte, byte + 2,
                    "TP-UD: the unit " + hex_byte(t[i] >> 8) +
                        hex_byte(t[i] & 0xFF) + " at byte " +
                        std::to_string(byte + 1) +
                        " is an unpaired surrogate."};
      }
      // Skips the low half of a pair already checked.
      if (is_high_surrogate(t[i])) ++i;
    }
  }

  // Each unit of the text gets the digits of its septet, or of the escape
  // and its septet.
  void link_septets(const std::string& codes, std::size_t octet,
                    unsigned fill) {
    // One span per text unit, and there are never more units than septets.
    m_.unit_digits.reserve(codes.size());
    // The digits of the octets septets [from, to) take, all within the user
    // data: from the first octet's first digit to the last octet's last.
    const std::size_t* const digit_at = b_.digit_at.data();
    // With fill 0, septet 1 is bits 7 to 13, so octets 0 and 1; with fill 1, septet 0 is bits 1 to
    // 7, octet 0 alone.
    const auto septet_span = [&](std::size_t from, std::size_t to) {
      const std::size_t first_octet = octet + (fill + 7 * from) / 8;
      const std::size_t last_octet = octet + (fill + 7 * to - 1) / 8;
      return Span{digit_at[2 * first_octet], digit_at[2 * last_octet + 1] + 1};
    };
    for (std::size_t i = 0; i < codes.size(); ++i) {
      // An escape with a septet after it is one character in decode_gsm7, so it gets one span over
      // both septets. A last escape gets its own.
      if (codes[i] == kGsm7Escape && i + 1 < codes.size()) {
        m_.unit_digits.push_back(septet_span(i, i + 2));
        ++i;
      } else {
        m_.unit_digits.push_back(septet_span(i, i + 1));
      }
    }
  }

  // The paste's bytes and digit positions.
  const PasteBytes& b_;
  // The message being filled; fields, notes and text are added to it.
  SmsMessage& m_;
  // The next byte to read.
  std::size_t pos_ = 0;
  // Validity period format from a SUBMIT's first octet; it stays 0 for the other types.
  unsigned vpf_ = 0;
  // Whether the first octet announced a user data header.
  bool udhi_ = false;
  // The last TP-DCS read; a default Coding means GSM 7-bit.
  Coding coding_;
};

// Turns a byte-indexed Fault into a MalformedPdu that carries paste digit positions.
MalformedPdu to_error(const Fault& fault, const PasteBytes& bytes,
                      const std::string& prefix) {
  Span digits = bytes.span(fault.first, fault.last);
  // A fault at or past the end has an empty span after the last digit. It is widened to the last
  // byte's two digits, so the error still marks something typed.
  if (digits.begin == digits.end && !bytes.digit_at.empty() &&
      fault.first >= bytes.size()) {
    // Ended too early: the PDU's last byte.
    digits = bytes.span(bytes.size() - 1, bytes.size());
  }
  return MalformedPdu(prefix + fault.message, fault.field, digits);
}

// One PDU from its bytes; `with_smsc` empty: whichever reading consumes
// exactly the bytes, the SMSC part first.
SmsMessage read_pdu(const PasteBytes& bytes, std::optional<bool> with_smsc,
                    const std::string& prefix, const Field* lead = nullptr) {
  // Without bytes neither reading can start.
  if (bytes.size() == 0)
    throw MalformedPdu(prefix + "The PDU has no digits.", "PDU", {});
  // Each try builds a fresh message, so a failed try leaves nothing in the one returned.
  const auto attempt = [&](bool smsc) {
    SmsMessage message;
    // Room for every field of the longest PDU and a few header elements.
    message.fields.reserve(21);
    // The AT header line, when there is one, comes before the PDU's own fields.
    if (lead != nullptr) message.fields.push_back(*lead);
    PduReader reader(bytes, message);
    reader.read(smsc);
    // The message's digits are those of all its bytes, the SMSC part included.
    message.digits = bytes.span(0, bytes.size());
    return message;
  };
  // A known layout is read once; its fault is the one reported.
  if (with_smsc) {
    try {
      return attempt(*with_smsc);
    } catch (const Fault& fault) {
      throw to_error(fault, bytes, prefix);
    }
  }
  std::optional<Fault> first_fault;
  try {
    // The reading with an SMSC part wins whenever it uses every byte, even if the other would too.
    return attempt(true);
  } catch (const Fault& fault) {
    first_fault = fault;
  }
  try {
    return attempt(false);
  } catch (const Fault& fault) {
    // A modem gives the SMSC part (TS 27.005 §3.1), so its reading names
    // the fault, unless the SMSC part itself cannot be one.
    if (first_fault->field == "SMSC") throw to_error(fault, bytes, prefix);
    // The SMSC part read as one, and a later field failed, so that fault is reported.
    throw to_error(*first_fault, bytes, prefix);
  }
}

// A line as [begin, end) in the paste, without its line break.
struct Line {
  std::size_t begin;
  std::size_t end;
};

// Every \n and every \r ends a line, so "\r\n" gives an empty line between them. There is always a
// last line, even when empty, so an empty paste gives one.
std::vector<Line> lines_of(std::u16string_view paste) {
  std::vector<Line> lines;
  std::size_t begin = 0;
  for (std::size_t i = 0; i <= paste.size(); ++i) {
    if (i == paste.size() || paste[i] == u'\n' || paste[i] == u'\r') {
      lines.push_back({begin, i});
      begin = i + 1;
    }
  }
  return lines;
}

// An empty line counts as blank too.
bool blank(std::u16string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char16_t c) { return c == u' ' || c == u'\t'; });
}

// A line that cannot hold a PDU: no hex digit (blank, OK, ERROR).
bool digitless(std::u16string_view text) {
  // none_of is true on an empty range, so an empty line is digitless.
  return std::none_of(text.begin(), text.end(), is_hex_digit);
}

// TS 27.005 §3.4 and §4: the PDU-mode reply headers; the length is the
// last number, counting the TPDU's octets without the SMSC part (§3.1).
struct Header {
  // The name as the table spells it, uppercase.
  std::string name;
  // Empty when the line has no usable number after its last comma.
  std::optional<std::size_t> length;
};

// The commas before the length: +CMGR: <stat>,[<alpha>],<length>; +CMGL:
// <index>,<stat>,[<alpha>],<length>; +CMT: [<alpha>],<length>; +CDS:
// <length>.
struct HeaderName {
  // The prefix, colon included, that opens the reply.
  std::u16string_view name;
  // How many commas come before the length, from the formats above.
  std::size_t commas;
};

// Leading blanks are skipped, and ASCII lowercase is folded before comparing, so "  +cmgr:"
// matches.
std::optional<Header> header_of(std::u16string_view line) {
  std::size_t i = 0;
  while (i < line.size() && (line[i] == u' ' || line[i] == u'\t')) ++i;
  line.remove_prefix(i);
  static constexpr std::array<HeaderName, 4> names = {
      {{u"+CMGR:", 2}, {u"+CMGL:", 3}, {u"+CMT:", 1}, {u"+CDS:", 0}}};
  for (const auto [name, commas] : names) {
    if (line.size() < name.size()) continue;
    bool same = true;
    for (std::size_t k = 0; k < name.size(); ++k) {
      char16_t c = line[k];
      if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
      same = same && c == name[k];
    }
    if (!same) continue;
    Header header;
    // The table's spelling, so the field name is uppercase whatever the modem wrote.
    header.name = std::string(name.begin(), name.end());
    std::u16string_view rest = line.substr(name.size());
    // With fewer commas than the format puts before the length, the header is kept with no length,
    // and read_headed reports that.
    if (static_cast<std::size_t>(std::count(rest.begin(), rest.end(), u',')) <
        commas)
      return header;
    // The length is after the last comma; +CDS has none, so the whole rest. "+CMGR: 0,,26" gives
    // "26".
    const std::size_t comma = rest.rfind(u',');
    if (comma != std::u16string_view::npos) rest = rest.substr(comma + 1);
    std::size_t value = 0;
    bool digits = false;
    // Blanks anywhere are skipped; any other character means no length.
    for (const char16_t c : rest) {
      if (c == u' ' || c == u'\t') continue;
      // A number past 100000 gives up with no length, which keeps `value` bounded.
      if (c < u'0' || c > u'9' || value > 100000) return header;
      value = 10 * value + (c - u'0');
      digits = true;
    }
    if (digits) header.length = value;
    return header;
  }
  // No known reply name opens the line.
  return std::nullopt;
}

// Messages are kept in the order they were read; join relies on that order.
void add_message(SmsReading& reading, SmsMessage message) {
  reading.messages.push_back(std::move(message));
}

// Pastes the messages' texts together: parts of one message (same type,
// address, reference and total) in part order where the first stands.
void join(SmsReading& reading) {
  using Key = std::tuple<int, std::string, unsigned, unsigned>;
  // Parts of one message share type, address, reference and total. Each group lists its message
  // indexes in reading order.
  std::map<Key, std::vector<std::size_t>> groups;
  // The key of each concatenated message, or empty for one that stands alone.
  std::vector<std::optional<Key>> key_of(reading.messages.size());
  for (std::size_t i = 0; i < reading.messages.size(); ++i) {
    const SmsMessage& m = reading.messages[i];
    if (!m.concatenation) continue;
    const Key key{static_cast<int>(m.type), m.address,
                  m.concatenation->reference, m.concatenation->total};
    groups[key].push_back(i);
    key_of[i] = key;
  }
  // Adds a message's text and its per-unit digit spans together, which keeps the two the same
  // length.
  const auto append = [&](const SmsMessage& m) {
    reading.text += m.text;
    reading.unit_digits.insert(reading.unit_digits.end(), m.unit_digits.begin(),
                               m.unit_digits.end());
  };
  // A newline goes between messages and gets an empty span at the start of the next message's
  // digits. Nothing goes before the first text.
  const auto separate = [&](const SmsMessage& m) {
    if (reading.text.empty() && reading.unit_digits.empty()) return;
    reading.text.push_back(u'\n');
    reading.unit_digits.push_back({m.digits.begin, m.digits.begin});
  };
  // One newline per message plus every text unit is the most that can be appended.
  std::size_t units = reading.messages.size();
  for (const SmsMessage& m : reading.messages) units += m.text.size();
  reading.text.reserve(units);
  reading.unit_digits.reserve(units);
  std::vector<bool> done(reading.messages.size(), false);
  // Each group is written whole where its first part appears; its later parts are then marked done
  // and skipped.
  for (std::size_t i = 0; i < reading.messages.size(); ++i) {
    if (done[i]) continue;
    const SmsMessage& m = reading.messages[i];
    // For the first message of all, separate does nothing anyway, since nothing has been appended
    // yet.
    if (i > 0) separate(m);
    if (m.payload == Payload::data || m.payload == Payload::compressed)
      reading.notes.push_back(
          "Message " + std::to_string(i + 1) + " carries " +
          (m.payload == Payload::data ? "8-bit data" : "compressed text") +
          " (" + std::to_string(m.data.size()) +
          " bytes), shown in its fields, not as text.");
    if (!key_of[i]) {
      append(m);
      done[i] = true;
      continue;
    }
    // A copy sorted by sequence. The sort is stable, so among duplicates the one read first comes
    // first and is used.
    std::vector<std::size_t> parts = groups[*key_of[i]];
    std::stable_sort(parts.begin(), parts.end(), [&](auto a, auto b) {
      return reading.messages[a].concatenation->sequence <
             reading.messages[b].concatenation->sequence;
    });
    // Every part of a group has this total, since it is part of the key.
    const unsigned total = m.concatenation->total;
    const std::string which = "Message " +
                              std::to_string(m.concatenation->reference) +
                              (m.address.empty() ? "" : " from " + m.address);
    // The next sequence wanted. Parts 1, 3, 3 of 4 give notes that part 2 is missing, part 3
    // appears twice and part 4 is missing.
    unsigned expected = 1;
    for (const std::size_t p : parts) {
      done[p] = true;
      const unsigned seq = reading.messages[p].concatenation->sequence;
      if (seq < expected) {
        reading.notes.push_back(which + ": part " + std::to_string(seq) +
                                " of " + std::to_string(total) +
                                " appears more than once; the first is used.");
        continue;
      }
      for (; expected < seq; ++expected)
        reading.notes.push_back(which + ": part " + std::to_string(expected) +
                                " of " + std::to_string(total) +
                                " is missing.");
      append(reading.messages[p]);
      expected = seq + 1;
    }
    for (; expected <= total; ++expected)
      reading.notes.push_back(which + ": part " + std::to_string(expected) +
                              " of " + std::to_string(total) + " is missing.");
  }
}

// Only lines that open with an AT reply header, and the PDU line after each, are read; all other
// lines count as ignored.
SmsReading read_headed(std::u16string_view paste,
                       const std::vector<Line>& lines) {
  SmsReading reading;
  // A header and its PDU take two lines at least.
  reading.messages.reserve(lines.size() / 2);
  // Digits of the PDUs read, for the count of ignored characters.
  std::size_t digits = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::u16string_view line =
        paste.substr(lines[i].begin, lines[i].end - lines[i].begin);
    const auto header = header_of(line);
    // Lines that are not headers, such as OK, are passed over here.
    if (!header) continue;
    const std::string where = "Line " + std::to_string(i + 1) + ": ";
    const Span header_span{lines[i].begin, lines[i].end};
    // The fault spans the whole header line.
    if (!header->length)
      throw MalformedPdu(
          where + "The " + header->name + " line gives no length.",
          header->name, header_span);
    // Lines with no hex digit between the header and its PDU are skipped.
    std::size_t next = i + 1;
    while (next < lines.size() &&
           digitless(paste.substr(lines[next].begin,
                                  lines[next].end - lines[next].begin)))
      ++next;
    // Reaching the end, or meeting another header first, means this header has no PDU.
    if (next == lines.size() ||
        header_of(paste.substr(lines[next].begin,
                               lines[next].end - lines[next].begin)))
      throw MalformedPdu(
          where + "The " + header->name + " line has no PDU after it.",
          header->name, header_span);
    const std::string pdu_where = "Line " + std::to_string(next + 1) + ": ";
    // Only that one line's digits are paired, so a PDU must lie on a single line.
    const PasteBytes bytes =
        pair_digits(paste, lines[next].begin, lines[next].end);
    const std::size_t length = *header->length;
    bool with_smsc;
    // The header's length counts only the TPDU. If the bytes are longer, the first byte must be an
    // SMSC length that makes up the difference: length 24 with 32 bytes starting 07 gives 7 + 1 +
    // 24 = 32.
    if (bytes.size() == length) {
      with_smsc = false;
    } else if (bytes.size() > 0 && bytes.at(0) + 1 + length == bytes.size()) {
      with_smsc = true;
    } else {
      // Neither layout fits. The error shows the byte count and, where possible, what remains
      // after an SMSC part.
      throw MalformedPdu(
          where + "The " + header->name + " length " + std::to_string(length) +
              " does not agree with the PDU of " +
              std::to_string(bytes.size()) + " bytes after it" +
              (bytes.size() > 0
                   ? " (" + std::to_string(bytes.size() - bytes.at(0) - 1) +
                         " without an SMSC part of " +
                         std::to_string(bytes.at(0) + 1) + ")."
                   : "."),
          header->name, header_span);
    }
    // The header line becomes the PDU's first field, shown with its own text as typed.
    const Field length_field{header->name, header_span, utf8(line),
                             "TPDU of " + std::to_string(length) + " bytes" +
                                 (with_smsc ? " after the SMSC part" : "")};
    // The layout is settled here, so read_pdu tries only one reading.
    SmsMessage message = read_pdu(bytes, with_smsc, pdu_where, &length_field);
    // The header's span marks the message as headed, which likelier_sms_reading looks for.
    message.header = header_span;
    digits += bytes.digit_at.size();
    add_message(reading, std::move(message));
    // Goes on after the PDU line, so that line is never taken as a header.
    i = next;
  }
  reading.hex_digits = digits;
  // Everything but the digits used counts as ignored, header lines included.
  reading.ignored = code_points(paste) - digits;
  return reading;
}

std::size_t count_ignored(std::u16string_view paste, std::size_t digits) {
  return code_points(paste) - digits;
}

// The longest PDU: an SMSC part of 12 octets and an SMS-SUBMIT of 164
// (TS 23.040 §9.2.2.2: first octet, reference, a destination address of up
// to 12, PID, DCS, a validity period of up to 7, TP-UDL, 140 of user data).
// A longer paste is not one PDU, and its digits are never paired as one.
constexpr std::size_t kLongestPdu = 176;

// Counts every unit is_hex_digit accepts, the same rule pair_digits pairs by.
std::size_t count_digits(std::u16string_view text) {
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), is_hex_digit));
}

SmsReading read_bare(std::u16string_view paste,
                     const std::vector<Line>& lines) {
  SmsReading reading;
  const std::size_t digits = count_digits(paste);
  // With no digit, neither one PDU nor one per line can be read.
  if (digits == 0) throw CodecError("The paste holds no hex digit.");
  // The fault from reading the whole paste as one PDU. It is thrown again when line-by-line
  // reading is not tried, or when its first line fails.
  std::exception_ptr whole_fault;
  try {
    // More than 2 × 176 digits cannot be one PDU, so this goes straight to reading line by line.
    if (digits > 2 * kLongestPdu)
      throw MalformedPdu("The paste holds " + bytes(digits / 2) +
                             ", more than one PDU can have (" +
                             std::to_string(kLongestPdu) + ").",
                         "PDU", {0, paste.size()});
    // Every digit in the paste is paired as one PDU, across line breaks.
    const PasteBytes all = pair_digits(paste, 0, paste.size());
    add_message(reading, read_pdu(all, std::nullopt, ""));
    reading.hex_digits = all.digit_at.size();
    reading.ignored = all.ignored;
    return reading;
  } catch (const CodecError&) {
    whole_fault = std::current_exception();
  }
  // One PDU a line, when every line that is not blank is one. When the
  // first line is none, the paste was meant as one PDU: its fault stands.
  std::size_t filled = 0;
  // Counts lines with anything but blanks.
  for (const Line l : lines)
    filled += !blank(paste.substr(l.begin, l.end - l.begin));
  // With fewer than two such lines, line-by-line reading would only repeat the whole reading.
  if (filled < 2) std::rethrow_exception(whole_fault);
  std::size_t read_digits = 0;
  bool first = true;
  // Each line that is not blank must read as one PDU, or the reading fails.
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::u16string_view line =
        paste.substr(lines[i].begin, lines[i].end - lines[i].begin);
    if (blank(line)) continue;
    try {
      if (count_digits(line) > 2 * kLongestPdu)
        throw MalformedPdu(
            "Line " + std::to_string(i + 1) + ": longer than one PDU can be.",
            "PDU", {lines[i].begin, lines[i].end});
      const PasteBytes line_bytes =
          pair_digits(paste, lines[i].begin, lines[i].end);
      add_message(reading, read_pdu(line_bytes, std::nullopt,
                                    "Line " + std::to_string(i + 1) + ": "));
      read_digits += line_bytes.digit_at.size();
    } catch (const CodecError&) {
      // If the first line fails, the paste was one PDU after all and the whole fault stands.
      // Otherwise a later line's own fault is reported.
      if (first) std::rethrow_exception(whole_fault);
      throw;
    }
    first = false;
  }
  reading.hex_digits = read_digits;
  // Blank lines, separators and everything else not read count as ignored.
  reading.ignored = count_ignored(paste, read_digits);
  return reading;
}

}  // namespace

// The paste counts as headed if any line is an AT reply header; then only headed PDUs are read.
// Otherwise it is read bare, and parts are joined either way.
SmsReading read_sms(std::u16string_view paste) {
  const std::vector<Line> lines = lines_of(paste);
  const bool headed = std::any_of(lines.begin(), lines.end(), [&](Line l) {
    return header_of(paste.substr(l.begin, l.end - l.begin)).has_value();
  });
  SmsReading reading;
  if (headed) {
    reading = read_headed(paste, lines);
  } else {
    reading = read_bare(paste, lines);
  }
  join(reading);
  return reading;
}

// ---------------------------------------------------------------------------

namespace {

// Unpacked readings: byte_of_septet maps each septet to the byte it lies in, and each text unit
// gets the digits of its septets.
Gsm7Reading reading_of(const PasteBytes& bytes, const std::string& codes,
                       const std::vector<std::size_t>& byte_of_septet) {
  Gsm7Reading reading;
  reading.hex_digits = bytes.digit_at.size();
  reading.ignored = bytes.ignored;
  Gsm7Text text = decode_gsm7(codes);
  reading.unit_digits.reserve(text.text.size());
  for (std::size_t i = 0; i < codes.size(); ++i) {
    const std::size_t from = byte_of_septet[i];
    // An escape and its next septet make one character, so one span runs from the escape's byte to
    // the next septet's byte.
    if (codes[i] == kGsm7Escape && i + 1 < codes.size()) {
      reading.unit_digits.push_back(
          bytes.span(from, byte_of_septet[i + 1] + 1));
      ++i;
    } else {
      reading.unit_digits.push_back(bytes.span(from, from + 1));
    }
  }
  // Each unknown escape gives a note, numbered from 1.
  for (const std::size_t at : text.unknown_escapes)
    reading.notes.push_back("An escape at septet " + std::to_string(at + 1) +
                            (at + 1 < codes.size()
                                 ? " before a code the extension table lacks "
                                   "reads as that code's default character."
                                 : " ends the text and reads as a space."));
  reading.text = std::move(text.text);
  return reading;
}

}  // namespace

// One septet per byte: the first byte above 7F throws, showing its two digits as typed and its
// byte number from 1.
Gsm7Reading read_gsm7_unpacked(std::u16string_view hex) {
  const PasteBytes bytes = pair_digits(hex, 0, hex.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes.at(i) > 0x7F) {
      std::string typed;
      // The digits are taken from the paste, so the error keeps the case they were typed in.
      typed.push_back(static_cast<char>(hex[bytes.digit_at[2 * i]]));
      typed.push_back(static_cast<char>(hex[bytes.digit_at[2 * i + 1]]));
      throw CodecError("Not GSM 7-bit unpacked: the byte " + typed +
                       " at byte " + std::to_string(i + 1) + " is above 7F.");
    }
  }
  // With one septet per byte, septet i lies in byte i.
  std::vector<std::size_t> byte_of(bytes.size());
  for (std::size_t i = 0; i < byte_of.size(); ++i) byte_of[i] = i;
  return reading_of(bytes, bytes.bytes, byte_of);
}

// Septets run from bit 0 of the first byte. The count comes from septets_without_length, which
// drops a last septet of CR or zero that fills seven spare bits.
Gsm7Reading read_gsm7_packed(std::u16string_view hex) {
  const PasteBytes bytes = pair_digits(hex, 0, hex.size());
  const std::size_t count = septets_without_length(bytes.bytes);
  const std::string codes = unpack_septets(bytes.bytes, count);
  // Bytes [first, last] of septet i: bits 7i to 7i+6.
  Gsm7Reading reading;
  reading.hex_digits = bytes.digit_at.size();
  reading.ignored = bytes.ignored;
  Gsm7Text text = decode_gsm7(codes);
  // The bytes that bits 7 × from to 7 × to - 1 touch: septet 8 is bits 56 to 62, byte 7 alone.
  const auto span_of = [&](std::size_t from, std::size_t to) {
    return bytes.span((7 * from) / 8, (7 * to - 1) / 8 + 1);
  };
  reading.unit_digits.reserve(text.text.size());
  for (std::size_t i = 0; i < codes.size(); ++i) {
    // An escape pair is one unit, so its span covers both septets.
    if (codes[i] == kGsm7Escape && i + 1 < codes.size()) {
      reading.unit_digits.push_back(span_of(i, i + 2));
      ++i;
    } else {
      reading.unit_digits.push_back(span_of(i, i + 1));
    }
  }
  for (const std::size_t at : text.unknown_escapes)
    reading.notes.push_back("An escape at septet " + std::to_string(at + 1) +
                            (at + 1 < codes.size()
                                 ? " before a code the extension table lacks "
                                   "reads as that code's default character."
                                 : " ends the text and reads as a space."));
  // A count below all the septets the bits hold means the padding septet was dropped: 7 bytes hold
  // 8 septets, and a last CR leaves 7.
  if (count < (8 * bytes.size()) / 7)
    reading.notes.push_back(
        "The last septet fills seven spare bits with padding and was "
        "dropped.");
  reading.text = std::move(text.text);
  return reading;
}

// A value outside the three kinds gives an empty name.
std::string_view sms_kind_name(SmsKind kind) noexcept {
  switch (kind) {
    case SmsKind::pdu:
      return "SMS PDU";
    case SmsKind::gsm7_packed:
      return "GSM 7-bit (packed)";
    case SmsKind::gsm7_unpacked:
      return "GSM 7-bit (unpacked)";
  }
  return "";
}

namespace {

// A text reads as words when it has at least 8 characters and a space. It also needs a run of 3
// letters, letters for half its characters, and 9 in 10 characters printable.
bool printable_words(std::u16string_view text) {
  // Six random bytes read as septets are often as many punctuation marks
  // and letters with a blank among them; a message says more.
  constexpr std::size_t kFewestCharacters = 8;
  // A word here is a run of at least three letters in a row.
  constexpr std::size_t kShortestWord = 3;
  std::size_t characters = 0;
  std::size_t good = 0;
  std::size_t letters = 0;
  std::size_t run = 0;
  bool word = false;
  bool space = false;
  for (std::size_t i = 0; i < text.size();) {
    const auto [c, units] = detail::character_at(text, i);
    ++characters;
    space = space || c == u' ';
    // OR with 0x20 folds ASCII uppercase into lowercase: 'A' (0x41) becomes 0x61.
    const bool ascii_letter = (c | 0x20) >= u'a' && (c | 0x20) <= u'z';
    // Latin letters with marks, U+00C0 to U+024F, count as letters, except × and ÷.
    const bool letter =
        ascii_letter || (c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7);
    const bool ascii_printable = c >= 0x20 && c < 0x7F;
    // Printable ASCII, the letters above, and line breaks are good characters.
    good += ascii_printable || letter || c == u'\n' || c == u'\r';
    letters += letter;
    // Any character that is not a letter ends the run.
    run = letter ? run + 1 : 0;
    word = word || run >= kShortestWord;
    i += units;
  }
  // "Hi there" has 8 characters, a space, the word "there", 7 letters (2 × 7 ≥ 8) and 8 good, so
  // it passes.
  return characters >= kFewestCharacters && space && word &&
         2 * letters >= characters && 10 * good >= 9 * characters;
}

// Whether a PDU read without an AT header is evidence enough: short hex
// in a wrapper or random bytes sometimes read as one, with nothing or
// noise for text. Its text must say something, nine in ten of its
// characters printable, and the paste must be plain hex, not written in a
// shape whose own digits the PDU took in.
bool pdu_text_is_evidence(std::u16string_view hex, const SmsReading& reading) {
  // An empty text says nothing. Hex written in a shape other than plain may have had the shape's
  // own digits read into the PDU.
  if (reading.text.empty() || recognise_shape(hex) != Shape::plain)
    return false;
  std::size_t characters = 0;
  std::size_t printable = 0;
  for (std::size_t i = 0; i < reading.text.size();) {
    const auto [c, units] = detail::character_at(reading.text, i);
    ++characters;
    // Characters are counted as code points, so a surrogate pair counts once.
    printable += is_printable_for_hint(c) ? 1U : 0U;
    i += units;
  }
  // 9 in 10: 10 characters with 9 printable pass, 8 do not.
  return 10 * printable >= 9 * characters;
}

// Characters the hint judges a long text by.
constexpr std::size_t kHintSample = 32 * 1024;

// The start of `hex` that holds at most `digits` digits, an even count.
std::u16string_view leading_digits(std::u16string_view hex,
                                   std::size_t digits) {
  // Stops just before the (digits+1)th digit, so at most `digits` digits are kept. "0A 1B 2C" with
  // 4 gives "0A 1B ".
  std::size_t seen = 0;
  for (std::size_t i = 0; i < hex.size(); ++i) {
    if (!is_hex_digit(hex[i])) continue;
    if (seen == digits) return hex.substr(0, i);
    ++seen;
  }
  return hex;
}

// Cuts at `units`, moving back one unit if the cut would split a surrogate pair, so a preview
// never ends in half a pair.
std::u16string preview_of(std::u16string_view text, std::size_t units) {
  if (text.size() <= units) return std::u16string(text);
  std::size_t end = units;
  if (end > 0 && is_high_surrogate(text[end - 1])) --end;
  return std::u16string(text.substr(0, end));
}

}  // namespace

// Offers another reading of the hex as SMS only when the automatic text does not read as words, or
// when the paste has AT headers.
std::optional<SmsHint> likelier_sms_reading(std::u16string_view hex,
                                            const DecodedText& automatic,
                                            std::size_t preview_units) {
  // The automatic text is judged on its start, as the codec's own hint
  // judges a long text.
  const bool automatic_words = printable_words(
      std::u16string_view(automatic.text).substr(0, kHintSample));
  // Any failure to read a PDU just leaves the GSM 7-bit readings to try.
  try {
    const SmsReading reading = read_sms(hex);
    const bool headed =
        std::any_of(reading.messages.begin(), reading.messages.end(),
                    [](const SmsMessage& m) { return m.header.has_value(); });
    // A headed reading is offered even over readable automatic text. A bare PDU needs both
    // unreadable automatic text and text of its own that is evidence.
    if (headed || (!automatic_words && pdu_text_is_evidence(hex, reading)))
      return SmsHint{SmsKind::pdu, preview_of(reading.text, preview_units)};
  } catch (const std::exception&) {
  }
  // Readable automatic text ends the search for GSM 7-bit readings.
  if (automatic_words) return std::nullopt;
  // A leading sample first, so that long hex that is no GSM 7-bit costs
  // no whole reading.
  const std::u16string_view sample = leading_digits(hex, 2 * kHintSample);
  // Unpacked is tried before packed; the first whose text reads as words is offered.
  for (const SmsKind kind : {SmsKind::gsm7_unpacked, SmsKind::gsm7_packed}) {
    const auto read = [&](std::u16string_view input) {
      return kind == SmsKind::gsm7_unpacked ? read_gsm7_unpacked(input)
                                            : read_gsm7_packed(input);
    };
    try {
      // A sample that does not read as words, or that fails to read at all, moves on to the next
      // kind.
      if (!printable_words(read(sample).text)) continue;
      // When the sample is the whole paste it is read again; otherwise the whole paste is read.
      const Gsm7Reading reading =
          sample.size() == hex.size() ? read(sample) : read(hex);
      // The whole reading must read as words too, not just its start.
      if (printable_words(reading.text))
        return SmsHint{kind, preview_of(reading.text, preview_units)};
    } catch (const std::exception&) {
    }
  }
  // Neither a PDU nor either GSM 7-bit reading beat the automatic text.
  return std::nullopt;
}

}  // namespace tavrolin::sms
