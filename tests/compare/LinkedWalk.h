#pragma once
// The walk table over the runtime this test links.
#include "WalkApi.h"

inline CWalkApi LinkedWalk()
{
    CWalkApi api;
    api.NodeGetType = KsNodeGetType;
    api.NodeGetCount = KsNodeGetCount;
    api.NodeGetChild = KsNodeGetChild;
    api.NodeGetKey = KsNodeGetKey;
    api.NodeGetBytes = KsNodeGetBytes;
    api.NodeGetInteger = KsNodeGetInteger;
    api.NodeGetDouble = KsNodeGetDouble;
    api.NodeGetBoolean = KsNodeGetBoolean;
    return api;
}
