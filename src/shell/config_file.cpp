// The configuration file QUORVEL.CFG, the user's own or the one beside the program: player
// lines, the default filespec mask and the default start directory. Read once at start-up;
// never written.
#include <cstdint>
#include <string>

#include "dos/files.h"
#include "dos/host_text.h"
#include "panel/panel.h"
#include "player/player.h"
#include "shell/globals.h"
#include "shell/shell.h"

namespace {

constexpr size_t LineLimit = 75;                 // characters of a line that are read
constexpr size_t Utf8LineLimit = 4 * LineLimit;  // bytes that hold them in UTF-8
constexpr size_t KeyLength = 18;                 // "DEFAULT_DIRECTORY=" and "DEFAULT_FILE_MASK="
constexpr size_t MaskLimit = 12;
constexpr int MaxConfigs = 9;

// Blanks and control characters (but NUL), ';' and '{' in column 1 make a line a comment.
bool IsCommentChar(uint8_t c) {
    return (c >= 1 && c <= 32) || c == ';' || c == '{';
}
// Everything above the blank.
bool IsNameChar(uint8_t c) {
    return c >= 33;
}

ShortString<255> NameCharsOf(std::string_view s) {
    ShortString<255> kept;
    for (char c : s)
        if (IsNameChar(static_cast<uint8_t>(c))) kept.Append(c);
    return kept;
}

void ApplyStartDirectory(std::string_view value) {
    if (StartDirGiven || value.empty()) return;
    StartDir = NameCharsOf(value);
    if (!StartDir.EndsWith('\\')) StartDir.Append('\\');
    if (DirExists(StartDir)) ResolveStartDir();
}

void ApplyFileMask(std::string_view value) {
    value = value.substr(0, MaskLimit);
    if (!value.empty()) FileMask = NameCharsOf(value);
}

// The command ends at the first blank or control character after its first character; the
// arguments are everything after that one separator.
void AddPlayer(std::string_view line) {
    if (ConfigCount >= MaxConfigs) return;
    size_t separator = 1;
    while (separator < line.size() && IsNameChar(static_cast<uint8_t>(line[separator])))
        ++separator;
    PlayerConfig& config = ConfigTable[++ConfigCount];
    config.Command = line.substr(0, separator);
    config.Arguments = separator < line.size() ? line.substr(separator + 1) : std::string_view();
}

// The user's own file by its host path, else ConfigPath; *utf8 tells whether its text is
// UTF-8.
bool OpenConfigFile(dos::TextReader& reader, bool* utf8) {
    if (!ConfigHostPath.empty()) {
        *utf8 = dos::HostTextFileIsUtf8(ConfigHostPath);
        return reader.OpenHost(ConfigHostPath);
    }
    *utf8 = dos::TextFileIsUtf8(ConfigPath);
    return reader.Open(ConfigPath);
}

std::string ConfigFileShown() {
    return ConfigHostPath.empty() ? ConfigPath.Str() : dos::HostTextToCp437(ConfigHostPath);
}

void ApplyLine(std::string_view line) {
    if (line.empty() || IsCommentChar(static_cast<uint8_t>(line[0]))) return;
    ShortString<255> upper = UpperStr(line);
    std::string_view key = upper.View().substr(0, KeyLength);
    std::string_view value = upper.View().substr(key.size());
    if (key == "DEFAULT_DIRECTORY=") {
        ApplyStartDirectory(value);
    } else if (key == "DEFAULT_FILE_MASK=") {
        ApplyFileMask(value);
    } else {
        AddPlayer(line);
    }
}

}  // namespace

void ReadConfigFile() {
    ConfigCount = 0;
    for (PlayerConfig& config : ConfigTable) config = PlayerConfig{};
    // A file of UTF-8 is read as that; any other, as the CP437 it was written in.
    bool utf8 = false;
    dos::TextReader reader;
    // A file that is there but cannot be opened (no descriptor left, no permission) is told
    // as that: its lines may be fine.
    if (!OpenConfigFile(reader, &utf8)) {
        ExitStatus = 1;
        StopStartUp({"",
                     "The configuration file cannot be opened: " +
                         dos::HostTextToCp437(reader.OpenFailure()) + ".",
                     "(" + ConfigFileShown() + ")"});
        return;
    }
    // A mark saved in front of the first line would make it another line (a comment a
    // player line, a key line a player line).
    reader.SkipUtf8Mark();
    std::string line;
    while (reader.ReadLine(&line, utf8 ? Utf8LineLimit : LineLimit)) {
        if (utf8) line = dos::HostTextToCp437(line);
        ApplyLine(std::string_view(line).substr(0, LineLimit));
    }
    reader.Close();
    if (ConfigCount == 0) {
        StopStartUp({"", "There are no usable configuration lines in the configuration file.",
                     "(" + ConfigFileShown() + ")"});
    }
}
