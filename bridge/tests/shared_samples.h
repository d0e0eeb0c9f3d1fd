// Where the files written by other programs lie: ../shared/<folder> beside the project's root,
// looked for upwards from the source folder so a worktree placed deeper finds them too.
#pragma once

#include <filesystem>
#include <string>

namespace ostrel_test {

// The folder's path with a trailing slash, or the path beside the source root when none exists.
inline std::string SharedFolder(const std::string &folder)
{
    namespace fs = std::filesystem;
    const fs::path root = fs::absolute(OSTREL_SOURCE_DIR);
    for (fs::path at = root; !at.empty(); at = at.parent_path()) {
        const fs::path candidate = at.parent_path() / "shared" / folder;
        if (fs::is_directory(candidate))
            return candidate.string() + "/";
        if (at == at.parent_path())
            break;
    }
    return (root.parent_path() / "shared" / folder).string() + "/";
}

} // namespace ostrel_test
