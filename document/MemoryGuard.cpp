/*
 * Shows the out-of-memory warning, with IDS_OUT_OF_MEMORY unless the caller names another message.
 */
#include "MemoryGuard.h"

#include "ResourceManager.h"
#include "UserPrompt.h"
#include "resource.h"

void TellOutOfMemory()
{
    TellOutOfMemory(IDS_OUT_OF_MEMORY);
}

void TellOutOfMemory(unsigned message)
{
    AfxMessageBox(LoadResString(message), MB_OK | MB_ICONEXCLAMATION);
}
