// The program the preferences kill test runs as its own process and kills: it opens the
// database of the user folder named by its argument and loops forever over committed writes,
// writing each counter as one line on its standard output after the commit that holds it.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "core/foundation/tpath.h"
#include "core/foundation/tsettings.h"
#include "core/media/tprefsdb.h"

using namespace LF50;

namespace {

bool Report(int counter)
{
    const std::string line = std::to_string(counter) + "\n";
    return ::write(STDOUT_FILENO, line.data(), line.size()) == static_cast<ssize_t>(line.size());
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    SetConfigValue(SettingKeys::kEncryptionKey, "lanternsWISP");
    SetFileFolders(argv[1], argv[1], argv[1], argv[1], argv[1]);
    TPrefsDB prefs;
    int counter = prefs.GetInt("counter", 0, TPrefsDB::kGlobals);
    // Blobs over several pages, so that a kill often lands inside a commit's writes.
    std::string blob(5000, '\0');
    for (;;) {
        ++counter;
        const int user = counter % 3;
        blob.assign(blob.size(), static_cast<char>(counter));
        prefs.SetInt(TString::Format("c%d", counter), counter, user, false);
        prefs.SetBytes(TString::Format("blob%d", counter % 5), blob.data(), static_cast<int32_t>(blob.size()), user,
                       false);
        prefs.SetInt("counter", counter, TPrefsDB::kGlobals, true);
        if (!Report(counter))
            return 1;
    }
}
