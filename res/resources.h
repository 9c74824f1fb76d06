#pragma once
#include <QString>

// Where the compiled-in resource file lives.
QString BuiltinResourcePath();
