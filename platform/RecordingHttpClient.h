#pragma once
#include "platform/HttpClient.h"
#include <QObject>
#include <QPointer>

// HttpClient for tests: records each request and completes it only when the test says so.
class RecordingHttpClient : public HttpClient
{
public:
    struct Call
    {
        HttpRequest request;
        QPointer<QObject> context;
        bool hadContext = false;
        Completion done;
        bool finished = false;
    };

    void get(const HttpRequest& request, QObject* context, Completion done) override
    {
        calls.append({request, context, context != nullptr, std::move(done), false});
    }

    // Completes call `index` with `result` (once; a call whose context is gone is dropped).
    void finish(qsizetype index, const HttpResult& result)
    {
        Call& c = calls[index];
        if (c.finished || (c.hadContext && !c.context))
            return;
        c.finished = true;
        c.done(result);
    }
    void finishLast(const HttpResult& result) { finish(calls.size() - 1, result); }

    QList<Call> calls;
};
