// The comma locale of the number tests.
#include "tests/support/localesupport.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <system_error>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

// Settles on one locale name with a decimal comma for a test to use. The constructor probes
// installed names in order and, when none loads, has localedef compile one into a temporary folder
// that LOCPATH then points to. Use and NewLocale load whatever name was kept, and both fail on an
// empty one. LOCPATH and the process locale are global state, which the destructor puts back.
extern char** environ;

namespace WispTest {

namespace {

// glibc keeps the search path it builds from LOCPATH and never frees it; the leak checker is
// paused while a locale is loaded from there.
class TCommaLocaleLoad {
public:
#if defined(__SANITIZE_ADDRESS__)
    TCommaLocaleLoad() { __lsan_disable(); }
    ~TCommaLocaleLoad() { __lsan_enable(); }
#else
    TCommaLocaleLoad() { }
    ~TCommaLocaleLoad() { }
#endif
};

} // namespace

TCommaLocale::TCommaLocale()
{
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "fr_FR.utf8"}) {
        if (Usable(name)) {
            mName = name;
            return;
        }
    }
    // The process id in the name keeps test processes that run at the same time out of each
    // other's folder.
    mFolder = std::filesystem::temp_directory_path() / ("wisp-comma-locale-" + std::to_string(getpid()));
    std::filesystem::create_directories(mFolder / "xx_XX");
    const std::string source = std::string(WISP_FIXTURES_DIR) + "/comma_numeric.locale";
    const std::string output = (mFolder / "xx_XX").string();
    const char* argv[] = {"localedef", "-c", "-i", source.c_str(), output.c_str(), nullptr};
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    int status = 0;
    // The exit status is not looked at: a compile that failed or never started shows up below,
    // when the name does not load and mName stays empty.
    if (posix_spawnp(&child, "localedef", &quiet, nullptr, const_cast<char**>(argv), environ) == 0)
        waitpid(child, &status, 0);
    posix_spawn_file_actions_destroy(&quiet);
    // Has to come before the probe, because newlocale finds xx_XX only through this path.
    setenv("LOCPATH", mFolder.c_str(), 1);
    if (Usable("xx_XX"))
        mName = "xx_XX";
}

TCommaLocale::~TCommaLocale()
{
    std::setlocale(LC_ALL, "C");
    // The folder is set only on the compile path, so with an installed locale LOCPATH is left as
    // it was.
    if (!mFolder.empty()) {
        unsetenv("LOCPATH");
        std::error_code ignored;
        std::filesystem::remove_all(mFolder, ignored);
    }
}

bool TCommaLocale::Use() const
{
    const TCommaLocaleLoad load;
    return !mName.empty() && std::setlocale(LC_ALL, mName.c_str()) != nullptr;
}

locale_t TCommaLocale::NewLocale() const
{
    if (mName.empty())
        return static_cast<locale_t>(0);
    const TCommaLocaleLoad load;
    return newlocale(LC_ALL_MASK, mName.c_str(), static_cast<locale_t>(0));
}

bool TCommaLocale::Usable(const char* name)
{
    const TCommaLocaleLoad load;
    const locale_t locale = newlocale(LC_NUMERIC_MASK, name, static_cast<locale_t>(0));
    if (locale == static_cast<locale_t>(0))
        return false;
    freelocale(locale);
    return true;
}

} // namespace WispTest
