#include "TlsContextShare.h"

// Schannel, Qt's backend here, makes no context of Qt's to share.
void TlsContextShare::lendTo(QSslSocket&) {}

void TlsContextShare::keepFrom(QSslSocket&) {}
