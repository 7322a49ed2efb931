#pragma once

#include "http/TlsFailure.h"

#include <QString>

// The catalogue's words for why an exchange's TLS failed; empty for TlsFailure::None.
QString tlsFailureText(TlsFailure failure);
