#pragma once

#include <QString>

// The part of the operator's answer after its first ";", or the whole answer when it has none.
// Passed on unchanged: the remote-control server gets it as one argument.
QString connectArgument(const QString& operatorAnswer);
