#pragma once
// The editing component's "window classes". Qt needs no class registration,
// but the program still registers once at start-up and an editor window can
// only be created afterwards, so a missing start-up step shows up as a
// failed creation instead of going unnoticed.

// Marks the classes as registered; returns true.
bool Scintilla_RegisterClasses();
// Undoes the registration (tests use it to check that creation fails).
void Scintilla_ReleaseResources();
bool Scintilla_ClassesRegistered();
