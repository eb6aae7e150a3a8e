// The program the preferences kill test runs as its own process and kills: it opens the
// database of the user folder named by its argument and loops forever over writes, each counter's
// in one commit. Two of three commits are handed to the writer in the background; the third waits
// for the file, and then each counter since the last wait is written as one line on the standard
// output.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "core/foundation/tpath.h"
#include "core/foundation/tsettings.h"
#include "core/media/tprefsdb.h"

using namespace LF50;

namespace {

// Every this many commits one waits for the file.
constexpr int kWaitEvery = 3;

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
        prefs.SetInt("counter", counter, TPrefsDB::kGlobals, false);
        if (counter % kWaitEvery != 0) {
            prefs.CommitInBackground();
            continue;
        }
        if (!prefs.Commit())
            return 3;
        for (int told = counter - kWaitEvery + 1; told <= counter; ++told) {
            if (told > 0 && !Report(told))
                return 1;
        }
    }
}
