#pragma once
// Dynamic creation by class: the document template and the tabbed view
// create documents, frames and views from a class description, not a type.
class CObject;

struct CRuntimeClass {
    const char *m_lpszClassName;
    CObject *(*m_pfnCreateObject)();

    CObject *CreateObject() const { return m_pfnCreateObject ? m_pfnCreateObject() : nullptr; }
};

#define DECLARE_DYNCREATE(class_name)                                   \
public:                                                                 \
    static const CRuntimeClass class##class_name;                      \
    static CObject *CreateObject();                                     \
    const CRuntimeClass *GetRuntimeClass() const override;

#define IMPLEMENT_DYNCREATE(class_name)                                 \
    CObject *class_name::CreateObject() { return new class_name; }      \
    const CRuntimeClass class_name::class##class_name = {#class_name, &class_name::CreateObject}; \
    const CRuntimeClass *class_name::GetRuntimeClass() const { return &class##class_name; }

#define RUNTIME_CLASS(class_name) (&class_name::class##class_name)
