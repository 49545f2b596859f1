// Whole SMS PDUs: fields, text, AT replies, listings, joining, refusals,
// and the hint.
#include <gtest/gtest.h>

#include <string>

#include "sms/sms.h"

namespace tavrolin::sms {
namespace {

// Widens each byte to one UTF-16 unit, so an index into the ASCII string is the same index into
// the paste given to read_sms; the digit-span checks below rely on that one-to-one mapping and
// feed it only ASCII.
std::u16string u16(std::string_view ascii) {
  return std::u16string(ascii.begin(), ascii.end());
}

// Two upper-case hex digits per byte, high nibble first, with no separators, so the output can be
// spliced straight into a PDU string.
std::string hex(std::string_view bytes) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

// The reply to AT+CMGR=1 in PDU mode that users paste: an SMS-DELIVER
// from +31641600986 in UCS-2, "Hello".
constexpr std::string_view kDeliverUcs2 =
    "07911326040000F0040B911346610089F60008204011329070000A00480065006C006C"
    "006F";

// One field to look up by its name among a message's fields; typed is the hex the reader shows for
// it, spaces included, and meaning is its readable gloss.
struct ExpectedField {
  const char* name;
  const char* typed;
  const char* meaning;
};

// One hand-built PDU with the message type, a subset of its fields and the text the reader must
// produce for it.
struct PduRow {
  std::string pdu;
  MessageType type;
  std::vector<ExpectedField> fields;
  std::u16string text;
};

// PDUs built field by field (TS 23.040 §9.2.2), fields apart with spaces,
// which the reader drops as noise.
const std::vector<PduRow>& pdu_rows() {
  // Built on the first call and kept for the process; each caller gets a reference to the same
  // vector.
  static const std::vector<PduRow> rows = {
      {std::string(kDeliverUcs2),
       MessageType::deliver,
       {{"SMSC", "07 91 1326040000F0", "+31624000000, international, ISDN"},
        {"First octet", "04", "SMS-DELIVER, no more messages waiting"},
        {"TP-OA", "0B 91 1346610089F6",
         "+31641600986, international, ISDN, sender"},
        {"TP-PID", "00", "plain short message, no interworking"},
        {"TP-DCS", "08", "UCS-2"},
        {"TP-SCTS", "20401132907000",
         "2002-04-11 23:09:07 +00:00, sent to the SC"},
        {"TP-UDL", "0A", "10 bytes of user data"},
        {"TP-UD", "00480065006C006C006F", "UCS-2, 5 units"}},
       u"Hello"},
      {"00 11 00 0B911346610089F6 00 00 AA 05 C8329BFD06",
       MessageType::submit,
       {{"SMSC", "00", "none given: the phone's own SMSC"},
        {"First octet", "11", "SMS-SUBMIT, relative validity period"},
        {"TP-MR", "00", "message reference 0"},
        {"TP-DA", "0B 91 1346610089F6",
         "+31641600986, international, ISDN, recipient"},
        {"TP-PID", "00", "plain short message, no interworking"},
        {"TP-DCS", "00", "GSM 7-bit"},
        {"TP-VP", "AA", "valid for 4 days"},
        {"TP-UDL", "05", "5 septets of user data"},
        {"TP-UD", "C8329BFD06", "GSM 7-bit, 5 septets"}},
       u"Hello"},
      // Absolute validity period, a national number, a class 0 message.
      {"00 19 07 0A81 1032547698 7F 10 20401132907029 02 C834",
       MessageType::submit,
       {{"First octet", "19", "SMS-SUBMIT, absolute validity period"},
        {"TP-MR", "07", "message reference 7"},
        {"TP-DA", "0A 81 1032547698",
         "0123456789, unknown type, ISDN, recipient"},
        {"TP-PID", "7F", "(U)SIM data download"},
        {"TP-DCS", "10", "GSM 7-bit, class 0 (flash)"},
        {"TP-VP", "20401132907029",
         "2002-04-11 23:09:07 -03:00, valid until then"},
        {"TP-UD", "C834", "GSM 7-bit, 2 septets"}},
       u"Hi"},
      // Enhanced validity period, 8-bit data to a port: never text.
      {"00 4D 01 03A1 21F3 00 04 01 2C 00 00 00 00 00 08 06 0504 0B84 23F0 "
       "AB",
       MessageType::submit,
       {{"First octet", "4D",
         "SMS-SUBMIT, reject duplicates, enhanced validity period, user data "
         "header present"},
        {"TP-DA", "03 A1 21F3", "123, national, ISDN, recipient"},
        {"TP-DCS", "04", "8-bit data"},
        {"TP-VP", "012C0000000000", "enhanced: valid for 3 h 45 min"},
        {"UDH IEI 05", "05 04 0B8423F0",
         "application ports, 16-bit: to 2948, from 9200"},
        {"TP-UD", "AB", "8-bit data, 1 byte, not text"}},
       u""},
      {"00 06 2A 0B911346610089F6 02401132907000 02401132908000 00",
       MessageType::status_report,
       {{"First octet", "06",
         "SMS-STATUS-REPORT, no more messages waiting, reports an SMS-SUBMIT"},
        {"TP-MR", "2A", "message reference 42"},
        {"TP-RA", "0B 91 1346610089F6",
         "+31641600986, international, ISDN, recipient"},
        {"TP-SCTS", "02401132907000",
         "2020-04-11 23:09:07 +00:00, the message reached the SC"},
        {"TP-DT", "02401132908000", "2020-04-11 23:09:08 +00:00, discharged"},
        {"TP-ST", "00", "delivered: received by the recipient"}},
       u""},
      // Message waiting (voicemail) in UCS-2, the reply path set.
      {"00 84 04 D0 C834 00 E8 02401132907000 02 20AC",
       MessageType::deliver,
       {{"First octet", "84",
         "SMS-DELIVER, no more messages waiting, reply path set"},
        {"TP-OA", "04 D0 C834", "\"Hi\", alphanumeric, sender"},
        {"TP-DCS", "E8",
         "UCS-2, message waiting: voicemail waiting, store message"}},
       u"\u20AC"},
      // Found in a public thread: an alphanumeric sender, UCS-2.
      {"07919731899699F32412D0DA37FB4D7FE76BB81A000881114190116121"
       "0A 04230020042204150411",
       MessageType::deliver,
       {{"SMSC", "07 91 9731899699F3", "+79139869993, international, ISDN"},
        {"TP-OA", "12 D0 DA37FB4D7FE76BB81A",
         "\"Zolotoy585\", alphanumeric, sender"},
        {"TP-SCTS", "81114190116121",
         "2018-11-14 09:11:16 +03:00, sent to the SC"}},
       u"\u0423 \u0422\u0415\u0411"},
  };
  // Callers iterate this reference directly, so no row is copied.
  return rows;
}

// Only the fields named in a row are checked; any other field the reader emits is ignored, so a
// row can stay short.
TEST(SmsPdu, FieldsAndTextOfHandBuiltPdus) {
  // Each row must read as exactly one message, which is why reading.text must equal that message's
  // own text.
  for (const PduRow& row : pdu_rows()) {
    SCOPED_TRACE(row.pdu);
    const SmsReading reading = read_sms(u16(row.pdu));
    ASSERT_EQ(reading.messages.size(), 1u);
    const SmsMessage& m = reading.messages[0];
    EXPECT_EQ(m.type, row.type);
    EXPECT_EQ(m.text, row.text);
    EXPECT_EQ(reading.text, row.text);
    for (const ExpectedField& want : row.fields) {
      // Looks the field up by name and takes the first match, so a message with two fields of one
      // name is checked on the first only.
      const auto it =
          std::find_if(m.fields.begin(), m.fields.end(),
                       [&](const Field& f) { return f.name == want.name; });
      ASSERT_NE(it, m.fields.end()) << want.name;
      EXPECT_EQ(it->typed, want.typed) << want.name;
      EXPECT_EQ(it->meaning, want.meaning) << want.name;
      // The digits the field names are its digits in the paste.
      std::string in_paste;
      // The span is half-open and indexes the paste itself; spaces inside it are skipped, so "07
      // 91 1326040000F0" in typed matches the paste's digits whatever the grouping.
      for (std::size_t i = it->digits.begin; i < it->digits.end; ++i)
        if (row.pdu[i] != ' ') in_paste.push_back(row.pdu[i]);
      std::string typed = it->typed;
      // typed keeps the reader's grouping spaces; removing them lets it be compared with the bare
      // digits from the paste.
      std::erase(typed, ' ');
      EXPECT_EQ(in_paste, typed) << want.name;
    }
    // One span per UTF-16 unit of text, so an empty text needs an empty span list.
    EXPECT_EQ(m.unit_digits.size(), m.text.size());
  }
}

// The fill bit matters here: 6 header octets are 48 bits, the next septet boundary is 49, so text
// starts one bit into the octet after the header.
TEST(SmsPdu, RealWorldUdhSevenBitMessageFromAPublicThread) {
  // A message whose header once read as text elsewhere: 6 header octets,
  // one fill bit, 82 characters.
  const SmsReading r = read_sms(
      u"0591721891F1400781721881F800003160526104848059050003C30101916536FB1D"
      u"CABEEB2074D85E064941B19CAB060319A5C522289C96D3D3ED32286C0FA7D96131BB"
      u"EC024941B19CAB0603DDD36C36A88C87A7E565D0DB0D82C55EB0DB4B068BCD5C20");
  ASSERT_EQ(r.messages.size(), 1u);
  EXPECT_EQ(r.text,
            u"Hello!You have R 19.50 FREE airtime available. R 19.50 will "
            u"expire on 01/07/2013. ");
  // The address is compared without a plus sign, unlike the international numbers in the field
  // meanings above.
  EXPECT_EQ(r.messages[0].address, "2781188");
  ASSERT_TRUE(r.messages[0].concatenation);
  EXPECT_EQ(r.messages[0].concatenation->reference, 0xC3u);
  // A single part of one: nothing missing.
  EXPECT_TRUE(r.notes.empty());
}

// The reference 0x0A32 needs two octets, so this exercises the 16-bit concatenation element rather
// than the 8-bit one.
TEST(SmsPdu, SixteenBitConcatenationFromAPublicThread) {
  const SmsReading r = read_sms(
      u"07919731899699F3440B919781455534F20008811151906461215B0608040A320303"
      u"04380442044C0020043F0435044004350432043E043400200441043E002004410447"
      u"043504420430002004320430044804350433043E0020043D043E043C043504400430"
      u"0020002A003100310035002A00310023");
  const SmsMessage& m = r.messages.at(0);
  ASSERT_TRUE(m.concatenation);
  EXPECT_EQ(m.concatenation->reference, 0x0A32u);
  EXPECT_EQ(m.concatenation->total, 3u);
  EXPECT_EQ(m.concatenation->sequence, 3u);
  // Part 3 starts mid-sentence; the part is read alone because its siblings are absent.
  EXPECT_EQ(m.text.substr(0, 5), u"\u0438\u0442\u044C \u043F");
  EXPECT_EQ(m.text.substr(m.text.size() - 7), u"*115*1#");
  // Parts 1 and 2 are not in the paste.
  EXPECT_EQ(r.notes.size(), 2u);
}

// Header lengths 1, 9, 3, 4, 5, 6, 7 give fills 6, 5, 4, 3, 2, 1, 0; for example 9 octets are 72
// bits, rounded up to 11 septets (77 bits), leaving 5 fill bits.
TEST(SmsPdu, FillBitsForEveryHeaderLengthModuloSeven) {
  // Header octets (length byte included) 1, 9, 3, 4, 5, 6, 7: every
  // remainder modulo 7. The padding element 70 is unnamed and shown raw.
  for (const std::size_t header_octets :
       std::initializer_list<std::size_t>{1, 9, 3, 4, 5, 6, 7}) {
    SCOPED_TRACE(header_octets);
    // The length byte counts the bytes after itself, hence header_octets - 1; a 1-octet header is
    // just a zero length.
    std::string header(1, static_cast<char>(header_octets - 1));
    // A header of 2 octets could not hold the element's IEI and length, which is why 9 stands in
    // for remainder 2.
    if (header_octets > 1) {
      header += '\x70';
      // The element's own IEI and length byte take 2 of the octets, and the UDHL byte one more,
      // hence the 3 subtracted.
      header += static_cast<char>(header_octets - 3);
      header += std::string(header_octets - 3, '\x11');
    }
    // Integer ceiling of 8 * octets / 7: the header occupies this many whole septet slots in the
    // 7-bit count.
    const std::size_t header_septets = (8 * header_octets + 6) / 7;
    // The spare bits between the header's end and the next septet boundary; the text septets are
    // packed starting that many bits in.
    const unsigned fill =
        static_cast<unsigned>(7 * header_septets - 8 * header_octets);
    // "Fill{}" is 4 plain septets plus 2 escape pairs, 8 septets, which is why the meaning below
    // says 8.
    const std::string text_septets = encode_gsm7(u"Fill{}");
    const std::string user_data = header + pack_septets(text_septets, fill);
    // TP-UDL counts septets including the header's slots, so a 6-octet header adds 7, not 6.
    const std::size_t udl = header_septets + text_septets.size();
    const std::string pdu = "00 51 00 0B911346610089F6 00 00 AA " +
                            hex(std::string(1, static_cast<char>(udl))) + " " +
                            hex(user_data);
    const SmsReading r = read_sms(u16(pdu));
    const SmsMessage& m = r.messages.at(0);
    EXPECT_EQ(m.text, u"Fill{}");
    const Field& ud = m.fields.back();
    EXPECT_EQ(ud.name, "TP-UD");
    const std::string said =
        fill == 0 ? "GSM 7-bit, 8 septets"
                  : "GSM 7-bit, 8 septets after " + std::to_string(fill) +
                        (fill == 1 ? " fill bit" : " fill bits");
    EXPECT_EQ(ud.meaning, said);
    // "F" starts at bit `fill` of the first octet after the header and
    // runs into the next one from fill 2 on.
    const std::size_t ud_digit = pdu.size() - 2 * user_data.size();
    const std::size_t first = ud_digit + 2 * header_octets;
    EXPECT_EQ(m.unit_digits[0].begin, first);
    // "F" is 7 bits starting at bit fill; it crosses into a second octet, 4 digits, once fill + 7
    // exceeds 8, that is from fill 2 on; fill 1 fits bits 1 to 7 of one octet.
    EXPECT_EQ(m.unit_digits[0].end, first + (fill >= 2 ? 4 : 2));
    // "{" is an escape and its code: two septets, one span.
    EXPECT_LT(m.unit_digits[4].begin, m.unit_digits[4].end);
    EXPECT_EQ(m.unit_digits.size(), 6u);
  }
}

// The SMSC part of kDeliverUcs2 is its first 16 hex digits, 8 bytes; the AT length 29 counts the
// TPDU only, which tells the reader whether those 8 bytes are an SMSC part.
TEST(SmsPdu, AtRepliesWithAndWithoutTheSmscPart) {
  const std::u16string plain = u16(kDeliverUcs2);
  struct Row {
    std::u16string paste;
    bool smsc;
  };
  // The rows cover a full echo-and-OK exchange, an unsolicited +CMT line, and the bare TPDU.
  const std::vector<Row> rows = {
      {u"AT+CMGR=1\r\n+CMGR: 0,,29\r\n" + plain + u"\r\n\r\nOK\r\n", true},
      {u"+CMT: ,29\n" + plain, true},
      // The same TPDU without its SMSC part: the length is the whole PDU.
      {u"+CMGR: 0,,29\n" + plain.substr(16), false},
  };
  for (const Row& row : rows) {
    const SmsReading r = read_sms(row.paste);
    ASSERT_EQ(r.messages.size(), 1u);
    EXPECT_EQ(r.messages[0].has_smsc, row.smsc);
    EXPECT_EQ(r.text, u"Hello");
    // With a +CMGR or +CMT line present, fields[0] describes that line's length rather than the
    // SMSC.
    ASSERT_TRUE(r.messages[0].header);
    EXPECT_EQ(
        r.messages[0].fields[0].meaning,
        row.smsc ? "TPDU of 29 bytes after the SMSC part" : "TPDU of 29 bytes");
    // "H" is made by the digits 0048 of the paste.
    const Span h = r.unit_digits.at(0);
    EXPECT_EQ(row.paste.substr(h.begin, h.end - h.begin), u"0048");
  }
}

// A part of a GSM 7-bit message from +31641600986 with an 8-bit
// concatenation element.
std::string part(unsigned reference, unsigned total, unsigned sequence,
                 std::u16string_view text) {
  // One septet per character, escape pairs counted as two, which feeds the UDL computed below.
  const std::string septets = encode_gsm7(text);
  // Length 5, IEI 00, element length 3, then reference, total and sequence; each value is taken as
  // a single octet.
  const std::string header{'\x05',
                           '\x00',
                           '\x03',
                           static_cast<char>(reference),
                           static_cast<char>(total),
                           static_cast<char>(sequence)};
  // The 6-octet header is 48 bits, so one fill bit puts the first septet on the 49-bit boundary.
  const std::string user_data = header + pack_septets(septets, 1);
  // The header occupies 7 septet slots, added to the text's septet count.
  const auto udl = static_cast<char>(7 + septets.size());
  return "07911326040000F0440B911346610089F6000020401132907000" +
         hex(std::string(1, udl)) + hex(user_data);
}

// Message 7's parts are listed as 2, 1, 3 and must come out as 1, 2, 3; message 9 has part 1 twice
// and no part 2.
TEST(SmsPdu, ListingJoinsPartsInOrder) {
  // Each entry's length counts the TPDU, without the 8-byte SMSC part.
  const auto entry = [](int index, const std::string& pdu) {
    // The listing line shape is index, status, empty alpha, length.
    return "+CMGL: " + std::to_string(index) + ",1,," +
           std::to_string(pdu.size() / 2 - 8) + "\r\n" + pdu + "\r\n";
  };
  const std::string listing =
      "AT+CMGL=4\r\n" + entry(1, part(7, 3, 2, u"two ")) +
      entry(2, part(7, 3, 1, u"one ")) + entry(4, part(9, 2, 1, u"[x]")) +
      entry(3, part(7, 3, 3, u"three")) + entry(5, part(9, 2, 1, u"[y]")) +
      "\r\nOK\r\n";
  const SmsReading r = read_sms(u16(listing));
  EXPECT_EQ(r.messages.size(), 5u);
  // Joined messages are separated by a newline; message 9 keeps "[x]", its first copy of part 1,
  // and its missing part adds nothing.
  EXPECT_EQ(r.text, u"one two three\n[x]");
  // Spans survive joining: one per unit of the joined text, separator included.
  EXPECT_EQ(r.unit_digits.size(), r.text.size());
  EXPECT_EQ(r.notes,
            (std::vector<std::string>{
                "Message 9 from +31641600986: part 1 of 2 appears more than "
                "once; the first is used.",
                "Message 9 from +31641600986: part 2 of 2 is missing."}));
}

// No +CMGL or +CMGR lines at all: each line is read as a PDU and parts are still ordered by
// sequence.
TEST(SmsPdu, OnePduALineWithoutHeaders) {
  const std::string lines =
      part(7, 2, 2, u"world") + "\n" + part(7, 2, 1, u"hello ") + "\n";
  const SmsReading r = read_sms(u16(lines));
  EXPECT_EQ(r.messages.size(), 2u);
  EXPECT_EQ(r.text, u"hello world");
}

// Seven header octets are 56 bits, exactly 8 septets, so the fill is 0 and UDL is 8 + 2 = 10, the
// 0A in the PDU.
TEST(SmsPdu, UnknownElementsAndNationalTablesAreNamed) {
  // Header: 24 01 01 (Turkish single shift), 7F 01 AA (not named).
  const std::string septets = encode_gsm7(u"ok");
  const std::string header{'\x06', '\x24', '\x01', '\x01',
                           '\x7F', '\x01', '\xAA'};
  const std::string ud = header + pack_septets(septets, 0);
  const SmsReading r =
      read_sms(u16("00 51 00 0B911346610089F6 00 00 AA 0A " + hex(ud)));
  const SmsMessage& m = r.messages.at(0);
  EXPECT_EQ(m.text, u"ok");
  std::vector<std::string> elements;
  // Header elements are the fields whose name starts with "UDH IEI", in header order.
  for (const Field& f : m.fields)
    if (f.name.starts_with("UDH IEI")) elements.push_back(f.meaning);
  EXPECT_EQ(elements,
            (std::vector<std::string>{
                "national language single shift: Turkish (default table "
                "used)",
                "element not named here"}));
  EXPECT_EQ(m.notes, (std::vector<std::string>{
                         "The header names the Turkish single shift table; "
                         "the default alphabet and extension table were "
                         "used."}));
}

// The paste is read as ASCII through u16, so digit spans can be checked against the paste's
// length.
TEST(SmsPdu, BadPdusAreRefusedWithFieldAndReason) {
  struct Row {
    std::string paste;
    const char* field;
    const char* message;
  };
  const std::vector<Row> rows = {
      // The address runs past the end.
      {"0011000B91134661", "TP-DA",
       "The address length 0B is longer than the PDU."},
      // More digits than an address can have.
      {"00110016911346610089F60000AA05C8329BFD06", "TP-DA",
       "The address length 16 is more than 20 digits."},
      // 160 septets said, 5 bytes given.
      {"0011000B911346610089F60000AAA0C8329BFD06", "TP-UDL",
       "TP-UDL says 160 septets but 5 bytes of user data follow."},
      // Bytes after the user data.
      {"0011000B911346610089F60000AA05C8329BFD0600", "TP-UDL",
       "TP-UDL says 5 septets but 6 bytes of user data follow; 5 septets "
       "take 5."},
      {"0011000B911346610089F60000AAA1C8329BFD06", "TP-UDL",
       "TP-UDL says 161 septets; one SMS holds at most 160 septets."},
      {"0011000B911346610089F60008AA8D0048", "TP-UDL",
       "TP-UDL says 141 bytes; one SMS holds at most 140 bytes."},
      {"0003", "First octet",
       "The first octet 03 gives the message type 11, which is reserved."},
      {"0051000B911346610089F60000AA0A050004C30101AABBCC", "UDH IEI 00",
       "The element 00 says 4 bytes but 3 remain in the user data header."},
      {"0051000B911346610089F60000AA0A0400020101AABBCCDD", "UDH IEI 00",
       "The element 00 (concatenation, 8-bit reference) should have 3 "
       "bytes, not 2."},
      {"0051000B911346610089F60004AA0309AABB", "TP-UDHL",
       "The user data header length 09 is longer than the user data."},
      {"0051000B911346610089F60000AA06050003C30101", "TP-UDL",
       "TP-UDL says 6 septets but the user data header takes 7."},
      {"0011000B911346610089F60008AA03004800", "TP-UD",
       "TP-UD: UCS-2 text of 3 bytes has an odd byte count."},
      {"0011000B911346610089F60008AA04D83D0041", "TP-UD",
       "TP-UD: the unit D83D at byte 16 is an unpaired surrogate."},
      {"00040B911346610089F600002A4011329070000548656C6C6F", "TP-SCTS",
       "TP-SCTS: the octet 2A is not two decimal digits."},
      {"00040B911346610089F6", "TP-PID", "The PDU ends before TP-PID."},
      // No SMSC part is 0C octets long: read without one.
      {"0C911346610089F6", "TP-OA",
       "The address length 91 is more than 20 digits."},
      {"+CMGR: 0,,30\n" + std::string(kDeliverUcs2), "+CMGR:",
       "Line 1: The +CMGR: length 30 does not agree with the PDU of 37 "
       "bytes after it (29 without an SMSC part of 8)."},
      {"+CMGR: 0,,29\r\nOK\r\n",
       "+CMGR:", "Line 1: The +CMGR: line has no PDU after it."},
      {"+CMGL: 1,1\n" + std::string(kDeliverUcs2),
       "+CMGL:", "Line 1: The +CMGL: line gives no length."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.paste);
    // Any exception other than MalformedPdu escapes the catch and fails the test, so the
    // exception's type is checked too.
    try {
      (void)read_sms(u16(row.paste));
      ADD_FAILURE() << "read";
    } catch (const MalformedPdu& e) {
      EXPECT_STREQ(e.what(), row.message);
      EXPECT_EQ(e.field(), row.field);
      // Every refusal must point at a non-empty digit range inside the paste.
      EXPECT_LT(e.digits().begin, e.digits().end);
      EXPECT_LE(e.digits().end, row.paste.size());
    }
  }
  // No hex digits at all is a CodecError but not a MalformedPdu; an odd digit count is refused
  // before any field is read.
  EXPECT_THROW((void)read_sms(u"OK"), CodecError);
  EXPECT_THROW((void)read_sms(u"00110"), OddHexDigitCount);
}

// The spaces in the paste must not shift the span: it must cover exactly the address length digits
// "0B".
TEST(SmsPdu, TheFaultsDigitsAreTheFieldsDigits) {
  const std::u16string paste = u"00 11 00 0B 91 134661";
  try {
    (void)read_sms(paste);
    FAIL();
  } catch (const MalformedPdu& e) {
    EXPECT_EQ(paste.substr(e.digits().begin, e.digits().end - e.digits().begin),
              u"0B");
  }
}

TEST(SmsHint, OffersSmsReadingsOnlyWhenPlainlyLikelier) {
  const std::u16string cmgr = u"+CMGR: 0,,29\n" + u16(kDeliverUcs2);
  // The hint gets both the paste and its plain hex decoding, so it can compare SMS readings with
  // what a generic reading of the bytes would show.
  const auto hint_for = [](std::u16string_view paste) {
    return likelier_sms_reading(paste, decode_hex(paste));
  };
  const auto pdu = hint_for(cmgr);
  ASSERT_TRUE(pdu);
  EXPECT_EQ(pdu->kind, SmsKind::pdu);
  EXPECT_EQ(pdu->preview, u"Hello");
  // Packed septets of a sentence: the cascade reads Latin-1 noise.
  const std::u16string packed =
      u16(hex(pack_septets(encode_gsm7(u"Meet me at 5 near the station"))));
  const auto gsm7 = hint_for(packed);
  ASSERT_TRUE(gsm7);
  EXPECT_EQ(gsm7->kind, SmsKind::gsm7_packed);
  EXPECT_EQ(sms_kind_name(gsm7->kind), "GSM 7-bit (packed)");
  // The preview is the first 24 characters of the 29-character sentence.
  EXPECT_EQ(gsm7->preview, u"Meet me at 5 near the st");
  // Unpacked septets with @ and _ that the cascade reads as controls.
  const auto unpacked = hint_for(u16(hex(encode_gsm7(u"me@home_now ok"))));
  ASSERT_TRUE(unpacked);
  EXPECT_EQ(unpacked->kind, SmsKind::gsm7_unpacked);
  // Text the cascade reads well gets no hint.
  EXPECT_FALSE(hint_for(u"0048 0065 006C 006C 006F 0020 0079 006F 0075"));
  EXPECT_FALSE(hint_for(u"48656C6C6F20776F726C64"));
  // A few bytes read as septets make punctuation, or letters with no word:
  // no evidence of a message.
  EXPECT_FALSE(hint_for(u"0x00 0x48 0x00 0x69"));
  // 16-bit units in 0x whose digits, the 0 of each 0x among them, happen
  // to read as a PDU with no text.
  const std::u16string units_0x =
      u"0x00D0,0x0066 0x4FF8,\n  0x4EDB 0xD83D,\n  0xDE00";
  // The paste must read as a PDU without throwing, yet the hint must still not offer that reading,
  // because it gives no text.
  ASSERT_NO_THROW((void)read_sms(units_0x));
  // hint_for runs twice; the test passes when there is no hint or when the hint is of another
  // kind.
  ASSERT_FALSE(hint_for(units_0x) && hint_for(units_0x)->kind == SmsKind::pdu);
  EXPECT_FALSE(hint_for(u"D83DDE000078"));
}

}  // namespace
}  // namespace tavrolin::sms
