#pragma once
// The file dialog's sizes and dates in the program's language. Qt's file
// model words them in the system's locale, which follows the environment
// (LANG=C gives "750 bytes" and "31 Dec") and cannot be set by a program;
// its words come from the translation catalogues, which follow the
// program. So the dialog shows the model through a proxy that words size
// and date in the default locale, the one the resources' language set.
class QFileDialog;

void UseProgramLocale(QFileDialog &dialog);
