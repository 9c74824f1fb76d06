#include "MemoryGuard.h"

#include "ResourceManager.h"
#include "UserPrompt.h"
#include "resource.h"

void TellOutOfMemory()
{
    AfxMessageBox(LoadResString(IDS_OUT_OF_MEMORY), MB_OK | MB_ICONEXCLAMATION);
}
