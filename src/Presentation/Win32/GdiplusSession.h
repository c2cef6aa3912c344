#pragma once
// The process-wide GDI+ session shared by the dialogs, the splash picture and image saving: started by
// the first holder and shut down when the last one releases it.
//
// Thread: any; the use count is guarded by its own mutex.
namespace vn::app {

class GdiplusSession {
public:
    // started is true when the session runs for this holder (pass it to Release).
    static void Acquire(bool& started);
    // Nothing when started is false; clears it.
    static void Release(bool& started);
    static int UseCountForTesting();
};

// Holds one use for its lifetime.
class ScopedGdiplusSession {
public:
    ScopedGdiplusSession() { GdiplusSession::Acquire(started_); }
    ScopedGdiplusSession(const ScopedGdiplusSession&) = delete;
    ScopedGdiplusSession& operator=(const ScopedGdiplusSession&) = delete;
    ~ScopedGdiplusSession() { GdiplusSession::Release(started_); }
    explicit operator bool() const { return started_; }

private:
    bool started_ = false;
};

}  // namespace vn::app
