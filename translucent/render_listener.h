#pragma once

class CTranslucentWnd;

// Whoever draws an element is told through this interface that the element's look has changed.
class IRenderListener {
public:
    virtual ~IRenderListener() = default;
    virtual void OnRenderRequest(CTranslucentWnd* element) = 0;
};
