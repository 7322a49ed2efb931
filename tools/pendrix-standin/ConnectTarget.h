#pragma once

#include <string>

// "HOST::PORT" or "HOST:PORT", optionally followed by "/TOKEN"; an IPv6 host may stand in brackets.
bool splitTarget(const std::string& parameters, std::string& host, std::string& port);
