// The program the profiles' kill test runs as its own process and kills: it opens the player
// profiles of the user folder named by its argument and loops forever over blob writes, writing
// each counter as one line on its standard output after the write that holds it returned.
#include <unistd.h>

#include <string>

#include "core/foundation/tpath.h"
#include "core/foundation/tsettings.h"
#include "game/base/tbuffer.h"
#include "game/ui/tsettings.h"
#include "tests/support/profilewriter/profilewriter.h"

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
    TSettings* settings = TSettings::Create();
    if (settings->GetNumUsers() == 0)
        settings->CreateNewUser("Ada");
    int counter = settings->GetPropertyInt("counter", 0);
    for (;;) {
        ++counter;
        // The counter, then its low byte over a length of its own, spanning several pages.
        TBuffer buffer;
        buffer.WriteInt(counter);
        const std::string fill(static_cast<size_t>(ProfileWriterFillLength(counter)), static_cast<char>(counter));
        buffer.WriteBytes(fill.data(), static_cast<int32_t>(fill.size()));
        settings->SetPropertyBlob(TString::Format("blob%d", counter % 3), buffer);
        settings->SetPropertyInt("counter", counter);
        if (!Report(counter))
            return 1;
    }
}
