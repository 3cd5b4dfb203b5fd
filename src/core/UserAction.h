#pragma once

// Marks the span of one operator action on this thread: a button handler with whatever it opens and waits for.
// Housekeeping that would disturb the action's sessions (releasing idle ones) waits until it ends.
class UserAction
{
public:
    UserAction() { ++depth(); }
    ~UserAction() { --depth(); }
    UserAction(const UserAction&) = delete;
    UserAction& operator=(const UserAction&) = delete;

    static bool running() { return depth() > 0; }

private:
    static int& depth()
    {
        thread_local int count = 0;
        return count;
    }
};
