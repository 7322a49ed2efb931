// A stand-in for the remote-control server on Windows, for tests and for trying Telvora out without the
// real one. The same command line and report as on Linux:
//
//   Pendrix.dll -sc -connect HOST::PORT[/TOKEN] -run      (HOST:PORT works too)
//
// It connects out over TCP, never listens and never runs anything but a copy of itself (below), and stays
// until the peer closes the connection or its window is closed. It has one top-level window, never shown,
// so that it can be asked to end as Windows asks any program: with WM_CLOSE. Exit status: 0 when the peer
// closed the connection, 1 when it could not connect or the connection failed, 2 on wrong arguments, 3 when
// its window was closed; each failure prints one line to stderr when it has one.
//
// What it makes observable, as one line of compact JSON ending in "\n" (UTF-8):
//   {"pid":1234,"argv":["C:\\path\\Pendrix.dll","-sc","-connect","127.0.0.1::5501","-run"],
//    "commandLine":"\"C:\\path\\Pendrix.dll\" -sc ..."}
// "argv" is the command line as Windows programs split it (CommandLineToArgvW), "commandLine" the text
// itself. It sends the line to the peer as soon as it is connected. When PENDRIX_STANDIN_REPORT names a
// file, it first writes the same line there (replacing the file), before it checks its arguments.
//
// Test behaviours, by environment variable (any non-empty value turns one on):
//   PENDRIX_STANDIN_IGNORE_TERM  ignores WM_CLOSE, so only termination ends it (its started copy as well).
//   PENDRIX_STANDIN_FORK         once connected, starts a copy of itself that takes over the connection
//                                (WSADuplicateSocket) and sends its own report line there, while the
//                                started process exits with 0, as a server that hands the session on to a
//                                program of its own. The copy writes no report file.
//   PENDRIX_STANDIN_DAEMON       once connected, starts a background service the way Windows programs do: a
//                                copy of itself, detached (no console, a process group of its own), that
//                                connects anew, sends its own report line and stays until that peer
//                                closes. The started process goes on as without it (with
//                                PENDRIX_STANDIN_FORK as well, it then hands its session on). The service
//                                writes no report file.

#include "ConnectTarget.h"

// winsock2.h before windows.h, which would otherwise bring in the old Windows Sockets 1 header.
#include <winsock2.h>

#include <windows.h>

#include <shellapi.h>
#include <ws2tcpip.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const char* const Name = "pendrix-standin";
constexpr UINT SocketMessage = WM_APP + 1;
constexpr int ExitPeerClosed = 0;
constexpr int ExitFailed = 1;
constexpr int ExitArguments = 2;
constexpr int ExitClosed = 3;

std::string utf8(const std::wstring& text)
{
    if (text.empty())
        return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                         nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr,
                        nullptr);
    return out;
}

std::string jsonString(const std::string& text)
{
    std::string out = "\"";
    for (const char ch : text) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

std::wstring environment(const wchar_t* name)
{
    const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
    if (size == 0)
        return {};
    std::wstring value(size, L'\0');
    value.resize(GetEnvironmentVariableW(name, value.data(), size));
    return value;
}

bool behaviourOn(const wchar_t* name)
{
    return !environment(name).empty();
}

std::vector<std::wstring> arguments()
{
    int count = 0;
    wchar_t** list = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::wstring> result;
    for (int i = 0; list != nullptr && i < count; ++i)
        result.emplace_back(list[i]);
    LocalFree(list);
    return result;
}

std::string reportLine(const std::vector<std::wstring>& argv)
{
    std::string line = "{\"pid\":" + std::to_string(GetCurrentProcessId()) + ",\"argv\":[";
    for (std::size_t i = 0; i < argv.size(); ++i) {
        if (i > 0)
            line += ',';
        line += jsonString(utf8(argv[i]));
    }
    line += "],\"commandLine\":" + jsonString(utf8(GetCommandLineW()));
    return line + "}\n";
}

void writeReportFile(const std::string& line)
{
    const std::wstring path = environment(L"PENDRIX_STANDIN_REPORT");
    if (path.empty())
        return;
    if (FILE* file = _wfopen(path.c_str(), L"wb")) {
        std::fputs(line.c_str(), file);
        std::fclose(file);
    }
}

SOCKET connectTo(const std::string& host, const std::string& port, int& reason)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    if (const int error = getaddrinfo(host.c_str(), port.c_str(), &hints, &list); error != 0) {
        reason = error;
        return INVALID_SOCKET;
    }
    SOCKET connected = INVALID_SOCKET;
    for (const addrinfo* entry = list; entry != nullptr && connected == INVALID_SOCKET;
         entry = entry->ai_next) {
        const SOCKET s = socket(entry->ai_family, entry->ai_socktype, entry->ai_protocol);
        if (s == INVALID_SOCKET) {
            reason = WSAGetLastError();
            continue;
        }
        if (connect(s, entry->ai_addr, static_cast<int>(entry->ai_addrlen)) == 0) {
            connected = s;
        } else {
            reason = WSAGetLastError();
            closesocket(s);
        }
    }
    freeaddrinfo(list);
    return connected;
}

bool sendAll(SOCKET s, const std::string& data)
{
    std::size_t done = 0;
    while (done < data.size()) {
        const int sent = send(s, data.data() + done, static_cast<int>(data.size() - done), 0);
        if (sent <= 0)
            return false;
        done += static_cast<std::size_t>(sent);
    }
    return true;
}

// Set for the copy: it takes the connection from the file that sharedSocketFile() names for it.
const wchar_t* const TakesConnection = L"PENDRIX_STANDIN_TAKES_CONNECTION";

std::wstring sharedSocketFile(DWORD processId)
{
    wchar_t folder[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
    return std::wstring(folder, length) + L"pendrix-standin-" + std::to_wstring(processId) + L".socket";
}

// A copy of this program with the same command line, in the same job, which takes over the connection:
// started suspended, so that the socket can be shared with it before it runs.
bool startCopy(SOCKET connection)
{
    SetEnvironmentVariableW(L"PENDRIX_STANDIN_FORK", nullptr);
    SetEnvironmentVariableW(TakesConnection, L"1");
    wchar_t path[MAX_PATH * 4];
    if (GetModuleFileNameW(nullptr, path, static_cast<DWORD>(std::size(path))) == 0)
        return false;
    std::wstring commandLine = GetCommandLineW();
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(path, commandLine.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr, nullptr,
                        &startup, &started))
        return false;
    WSAPROTOCOL_INFOW shared{};
    bool handed = WSADuplicateSocketW(connection, started.dwProcessId, &shared) == 0;
    if (handed) {
        FILE* file = _wfopen(sharedSocketFile(started.dwProcessId).c_str(), L"wb");
        handed = file != nullptr && std::fwrite(&shared, sizeof shared, 1, file) == 1;
        if (file != nullptr)
            handed = std::fclose(file) == 0 && handed;
    }
    if (handed)
        ResumeThread(started.hThread);
    else
        TerminateProcess(started.hProcess, ExitFailed);
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    return handed;
}

// Set for the service: it connects by itself and starts nothing more.
const wchar_t* const IsService = L"PENDRIX_STANDIN_SERVICE";

bool startService()
{
    wchar_t path[MAX_PATH * 4];
    if (GetModuleFileNameW(nullptr, path, static_cast<DWORD>(std::size(path))) == 0)
        return false;
    // Its own environment: the started process keeps its behaviours.
    std::wstring environmentBlock;
    const wchar_t* const current = GetEnvironmentStringsW();
    for (const wchar_t* entry = current; *entry != L'\0'; entry += wcslen(entry) + 1) {
        const std::wstring text(entry);
        if (text.rfind(L"PENDRIX_STANDIN_DAEMON=", 0) == 0 || text.rfind(L"PENDRIX_STANDIN_FORK=", 0) == 0)
            continue;
        environmentBlock += text + L'\0';
    }
    FreeEnvironmentStringsW(const_cast<wchar_t*>(current));
    environmentBlock += std::wstring(IsService) + L"=1" + L'\0';
    environmentBlock += L'\0';
    std::wstring commandLine = GetCommandLineW();
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(path, commandLine.data(), nullptr, nullptr, FALSE,
                        DETACHED_PROCESS | CREATE_NEW_PROCESS_GROUP | CREATE_UNICODE_ENVIRONMENT,
                        environmentBlock.data(), nullptr, &startup, &started))
        return false;
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    return true;
}

SOCKET takeConnection()
{
    const std::wstring path = sharedSocketFile(GetCurrentProcessId());
    WSAPROTOCOL_INFOW shared{};
    FILE* file = _wfopen(path.c_str(), L"rb");
    const bool read = file != nullptr && std::fread(&shared, sizeof shared, 1, file) == 1;
    if (file != nullptr)
        std::fclose(file);
    _wremove(path.c_str());
    if (!read)
        return INVALID_SOCKET;
    return WSASocketW(FROM_PROTOCOL_INFO, FROM_PROTOCOL_INFO, FROM_PROTOCOL_INFO, &shared, 0, 0);
}

struct Session
{
    SOCKET socket = INVALID_SOCKET;
    bool ignoreClose = false;
    int exitCode = ExitPeerClosed;
};

LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* session = reinterpret_cast<Session*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    switch (message) {
    case WM_CLOSE:
        if (session != nullptr && session->ignoreClose)
            return 0;
        if (session != nullptr)
            session->exitCode = ExitClosed;
        DestroyWindow(window);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    case SocketMessage:
        if (session == nullptr)
            return 0;
        if (WSAGETSELECTERROR(lParam) != 0) {
            session->exitCode = ExitFailed;
            DestroyWindow(window);
        } else if (WSAGETSELECTEVENT(lParam) == FD_READ) {
            char buffer[4096];
            const int got = recv(session->socket, buffer, sizeof buffer, 0);
            if (got == 0 || (got < 0 && WSAGetLastError() != WSAEWOULDBLOCK)) {
                session->exitCode = got == 0 ? ExitPeerClosed : ExitFailed;
                DestroyWindow(window);
            }
        } else if (WSAGETSELECTEVENT(lParam) == FD_CLOSE) {
            session->exitCode = ExitPeerClosed;
            DestroyWindow(window);
        }
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

int run()
{
    const std::vector<std::wstring> argv = arguments();
    const std::string report = reportLine(argv);
    const bool copy = behaviourOn(TakesConnection);
    const bool service = behaviourOn(IsService);
    if (!copy && !service)
        writeReportFile(report);

    std::string host;
    std::string port;
    if (argv.size() != 5 || argv[1] != L"-sc" || argv[2] != L"-connect" || argv[4] != L"-run" ||
        !splitTarget(utf8(argv[3]), host, port)) {
        std::fprintf(stderr, "%s: wrong arguments; usage: Pendrix.dll -sc -connect HOST::PORT[/TOKEN] -run\n",
                     Name);
        return ExitArguments;
    }

    WSADATA data{};
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0) {
        std::fprintf(stderr, "%s: Windows Sockets do not start\n", Name);
        return ExitFailed;
    }
    Session session;
    session.ignoreClose = behaviourOn(L"PENDRIX_STANDIN_IGNORE_TERM");
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = windowProcedure;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = L"PendrixStandin";
    RegisterClassW(&windowClass);
    // A top-level window (not a message-only one), never shown: closing it is how it is asked to end. It
    // exists before the connection, so a stop that follows the report finds it.
    const HWND window =
        CreateWindowExW(0, windowClass.lpszClassName, L"Pendrix stand-in", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                        CW_USEDEFAULT, 200, 100, nullptr, nullptr, instance, nullptr);
    if (window == nullptr) {
        std::fprintf(stderr, "%s: cannot create its window: error %lu\n", Name, GetLastError());
        return ExitFailed;
    }
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&session));

    int reason = 0;
    if (copy) {
        SetEnvironmentVariableW(TakesConnection, nullptr);
        session.socket = takeConnection();
    } else {
        session.socket = connectTo(host, port, reason);
    }
    if (session.socket == INVALID_SOCKET) {
        std::fprintf(stderr, "%s: cannot connect to %s port %s: error %d\n", Name, host.c_str(), port.c_str(),
                     reason);
        return ExitFailed;
    }
    if (!sendAll(session.socket, report)) {
        std::fprintf(stderr, "%s: connection to %s port %s failed: error %d\n", Name, host.c_str(),
                     port.c_str(), WSAGetLastError());
        return ExitFailed;
    }
    if (!service && behaviourOn(L"PENDRIX_STANDIN_DAEMON") && !startService()) {
        std::fprintf(stderr, "%s: cannot start the service: error %lu\n", Name, GetLastError());
        return ExitFailed;
    }
    if (!service && behaviourOn(L"PENDRIX_STANDIN_FORK")) {
        if (!startCopy(session.socket)) {
            std::fprintf(stderr, "%s: cannot start a copy: error %lu\n", Name, GetLastError());
            return ExitFailed;
        }
        return ExitPeerClosed;
    }

    WSAAsyncSelect(session.socket, window, SocketMessage, FD_READ | FD_CLOSE);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    closesocket(session.socket);
    WSACleanup();
    return session.exitCode;
}

} // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    return run();
}
