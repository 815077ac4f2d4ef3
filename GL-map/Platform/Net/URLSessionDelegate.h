#pragma once

namespace qz {

class URLSession;
class URLSessionDataTask;
struct URLSessionTaskMetrics;

// Told about a session's tasks, on the session's delegate queue.
class URLSessionDelegate {
public:
    virtual ~URLSessionDelegate() = default;

    // Every task's metrics, just before the task's completion handler runs.
    virtual void urlSession(URLSession &session, URLSessionDataTask &task,
                            const URLSessionTaskMetrics &didFinishCollecting) {}
};

} // namespace qz
