#include "SingleInstance.h"

#include <windows.h>

#include <sddl.h>

#include <vector>

namespace {

// The user's security identifier as text ("S-1-5-21-..."): unlike a name, it is never reused, and it is
// what the pipe's access list names.
QString userSid()
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return {};
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<BYTE> buffer(size);
    QString text;
    if (size > 0 && GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) {
        wchar_t* sid = nullptr;
        if (ConvertSidToStringSidW(reinterpret_cast<const TOKEN_USER*>(buffer.data())->User.Sid, &sid)) {
            text = QString::fromWCharArray(sid);
            LocalFree(sid);
        }
    }
    CloseHandle(token);
    return text;
}

} // namespace

SingleInstance::Place SingleInstance::placeForUser()
{
    // Named pipes are one namespace for the whole machine: the session keeps a user's second logon (or a
    // remote desktop) apart from the first. The pipe's access list, set when it is made, keeps everyone
    // else out (SingleInstance_windows.cpp).
    const QString sid = userSid();
    if (sid.isEmpty())
        return {{}, QStringLiteral("the user's security identifier is unknown")};
    DWORD session = 0;
    ProcessIdToSessionId(GetCurrentProcessId(), &session);
    return {QStringLiteral("telvora-%1-%2").arg(sid).arg(session), {}};
}
