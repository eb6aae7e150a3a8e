// A process locale whose decimal separator is a comma, for tests of number reading and writing
// that must not depend on the user's locale: an installed German or French locale, or else one
// compiled from tests/fixtures/comma_numeric.locale into a temporary folder.
#pragma once

#include <locale.h>

#include <filesystem>
#include <string>

namespace WispTest {

class TCommaLocale {
public:
    // Finds or builds the locale; Use() switches the process to it.
    TCommaLocale();
    // Back to "C"; the built locale's folder goes.
    ~TCommaLocale();
    TCommaLocale(const TCommaLocale&) = delete;
    TCommaLocale& operator=(const TCommaLocale&) = delete;

    // Empty when none could be found or built (the test should skip).
    const std::string& Name() const { return mName; }
    // setlocale(LC_ALL) to it; false when that fails.
    bool Use() const;
    // A locale object of it for uselocale() on one thread, freed by the caller; (locale_t)0
    // when it cannot be loaded.
    locale_t NewLocale() const;

private:
    static bool Usable(const char* name);

    std::string mName;
    std::filesystem::path mFolder;
};

} // namespace WispTest
