#pragma once

// Steps that drive the real windows: the tests, the demo driver and tools/screenshots share them. Header-only, so
// that tools/screenshots, built without the tests, can use them too.

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>

// The child of `parent` named `name`. A missing one ends the run: every step after it would act on nothing.
template <typename T>
T* child(QWidget* parent, const char* name)
{
    T* widget = parent->findChild<T*>(QString::fromLatin1(name));
    if (!widget)
        qFatal("no widget named %s", name);
    return widget;
}

// Runs `step` on the next modal window once it is up; call it just before the action that opens the window.
// None within `timeoutMs` ends the run.
inline void whenModal(std::function<void(QWidget*)> step, int timeoutMs = 30000)
{
    QTimer::singleShot(0, qApp, [step = std::move(step), timeoutMs] {
        if (!QTest::qWaitFor([] { return QApplication::activeModalWidget() != nullptr; }, timeoutMs))
            qFatal("no modal window appeared within %d ms", timeoutMs);
        step(QApplication::activeModalWidget());
    });
}
