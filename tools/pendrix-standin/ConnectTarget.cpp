/*
 * Splits a connect parameter at its last colon into host and port, leaving out the token.
 */
#include "ConnectTarget.h"

#include <cstdlib>

bool splitTarget(const std::string& parameters, std::string& host, std::string& port)
{
    const std::string target = parameters.substr(0, parameters.find('/'));
    // For [::1]::5501/ab the port is 5501, and the host shrinks from [::1]: to [::1] to ::1.
    const std::size_t colon = target.rfind(':');
    if (colon == std::string::npos)
        return false;
    port = target.substr(colon + 1);
    host = target.substr(0, colon);
    if (!host.empty() && host.back() == ':')
        host.pop_back();
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    // At most five digits also keeps atoi within int.
    if (host.empty() || port.empty() || port.size() > 5 ||
        port.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const int number = std::atoi(port.c_str());
    return number > 0 && number <= 65535;
}
