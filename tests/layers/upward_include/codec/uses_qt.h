// A core header that pulls in Qt: the check must refuse it.
#pragma once

#include <QString>
