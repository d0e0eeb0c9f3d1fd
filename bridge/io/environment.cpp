/*
 * Wraps the C library's getenv, setenv and unsetenv. Set, Get and Delete refuse other scopes
 * before they touch the environment, and the writing calls also check the name.
 */
#include "io/environment.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace ostrel::io::EnvironmentVars {

namespace {

void CheckTarget(EnvironmentVariableTarget target)
{
    if (target != EnvironmentVariableTarget::Process)
        throw CadException(ErrorKind::NotSupported,
                           "Only the environment of the process is available on this system.", "target");
}

void CheckName(const std::string &name)
{
    // An embedded NUL would end the name early at c_str(), so "A\0B" would act on the variable A.
    if (name.empty() || name.find('=') != std::string::npos || name.find('\0') != std::string::npos)
        throw CadException(ErrorKind::InvalidArgument, "Environment variable name is not valid.", "variable");
}

} // namespace

bool EqualsIgnoreCaseAscii(const std::string &a, const char *b) { return strcasecmp(a.c_str(), b) == 0; }

void Set(const std::string &name, const std::string &value, EnvironmentVariableTarget target)
{
    CheckTarget(target);
    CheckName(name);
    ::setenv(name.c_str(), value.c_str(), 1);
}

void SetIfNull(const std::string &name, const std::string &value, EnvironmentVariableTarget)
{
    // Both forms read and write the process scope.
    CheckName(name);
    if (!Get(name))
        ::setenv(name.c_str(), value.c_str(), 1);
}

std::optional<std::string> Get(const std::string &name, EnvironmentVariableTarget target)
{
    CheckTarget(target);
    const char *v = ::getenv(name.c_str());
    // Only an unset variable gives none; one set to empty text gives an empty string.
    if (!v)
        return std::nullopt;
    // Copied because a later setenv or unsetenv may change or release the storage behind v.
    return std::string(v);
}

void Delete(const std::string &name, EnvironmentVariableTarget target)
{
    CheckTarget(target);
    CheckName(name);
    ::unsetenv(name.c_str());
}

} // namespace ostrel::io::EnvironmentVars
