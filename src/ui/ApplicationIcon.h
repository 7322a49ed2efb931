#pragma once

#include <QIcon>

// The icon of Telvora's windows, which task bars and window switchers show.
QIcon applicationIcon();
