#pragma once

// Marks the calling thread as a real-time thread for the section's lifetime:
// any allocation or lock taken on it inside the section ends the process with
// a report naming the call.
class RealtimeSection
{
public:
    RealtimeSection() noexcept;
    ~RealtimeSection();

    RealtimeSection (const RealtimeSection&) = delete;
    RealtimeSection& operator= (const RealtimeSection&) = delete;

    // "RealtimeSanitizer" or "allocation and lock hooks".
    static const char* checker() noexcept;
};
