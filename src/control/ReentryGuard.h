#pragma once

// Marks a handler as running for its scope, so that a call of the same handler that a local event loop
// runs inside it can see that and skip. Only the outermost guard resets the flag.
class ReentryGuard
{
public:
    explicit ReentryGuard(bool& running) : m_running(running), m_entered(!running) { m_running = true; }
    ~ReentryGuard()
    {
        if (m_entered)
            m_running = false;
    }
    ReentryGuard(const ReentryGuard&) = delete;
    ReentryGuard& operator=(const ReentryGuard&) = delete;

    // False when a run of the same handler is already in progress further up the stack.
    bool entered() const { return m_entered; }

private:
    bool& m_running;
    bool m_entered;
};
