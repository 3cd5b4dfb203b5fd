#pragma once

#include "ShowOrRaise.h"

// A window whose controls are made when it is first shown or first used, not when it is created: many runs never
// open it. The window makes them in build(); whatever needs them before the first show calls ensureBuilt().
template <class Base>
class BuiltAtFirstShow : public Base
{
public:
    using Base::Base;

    // Every such window is opened this way: made visible, or brought forward when it already is.
    void showOrRaise() { ::showOrRaise(this); }

    // Before the base shows the window, so that its size and layout are those of its controls.
    void setVisible(bool visible) override
    {
        if (visible)
            ensureBuilt();
        Base::setVisible(visible);
    }

protected:
    bool isBuilt() const { return m_built; }

    void ensureBuilt()
    {
        if (m_built)
            return;
        // Set first: a build that reaches ensureBuilt() again goes on instead of starting over.
        m_built = true;
        build();
    }

private:
    virtual void build() = 0;

    bool m_built = false;
};
