#pragma once
// The runtime's walk as the comparison reads it: the few functions it calls,
// in a table. The program fills it from the runtime it loads at run time, a
// test or a tool from the library it links, so this folder links nothing,
// loads nothing and knows no Qt: the window and the command line run the
// very same comparison.
#include "Kestrune.h"

struct CWalkApi {
    decltype(&KsNodeGetType) NodeGetType = nullptr;
    decltype(&KsNodeGetCount) NodeGetCount = nullptr;
    decltype(&KsNodeGetChild) NodeGetChild = nullptr;
    decltype(&KsNodeGetKey) NodeGetKey = nullptr;
    decltype(&KsNodeGetBytes) NodeGetBytes = nullptr;
    decltype(&KsNodeGetInteger) NodeGetInteger = nullptr;
    decltype(&KsNodeGetDouble) NodeGetDouble = nullptr;
    decltype(&KsNodeGetBoolean) NodeGetBoolean = nullptr;

    // True when every function is there.
    bool Complete() const
    {
        return NodeGetType && NodeGetCount && NodeGetChild && NodeGetKey && NodeGetBytes && NodeGetInteger &&
               NodeGetDouble && NodeGetBoolean;
    }
};

// The table for any holder of the runtime's functions under their own names
// (the program's binding, or a linked library's functions wrapped alike).
template <class Functions>
CWalkApi WalkApiOf(const Functions &ks)
{
    CWalkApi api;
    api.NodeGetType = ks.KsNodeGetType;
    api.NodeGetCount = ks.KsNodeGetCount;
    api.NodeGetChild = ks.KsNodeGetChild;
    api.NodeGetKey = ks.KsNodeGetKey;
    api.NodeGetBytes = ks.KsNodeGetBytes;
    api.NodeGetInteger = ks.KsNodeGetInteger;
    api.NodeGetDouble = ks.KsNodeGetDouble;
    api.NodeGetBoolean = ks.KsNodeGetBoolean;
    return api;
}
