/*
 * Runs one httplib listener, using TLS when a certificate file is given, and routes every method
 * and path to serve. Control paths go straight to ControlApi. Every other request is logged and
 * delayed by the latency knob, then given to CourierApi, unless the first matching ScriptQueue
 * answer replaces or bends the handling. Delays are waits on a condition variable tied to a
 * generation counter, so interruptPauses, called by stop and by the control side's callback, ends
 * all current waits at once.
 */
#include "SimServer.h"

#include "IncomingRequest.h"
#include "KnownShipments.h"
#include "SocketDrop.h"

#include <httplib.h>
#include <iostream>
#include <stdexcept>

namespace sim {

namespace {

std::unique_ptr<httplib::Server> makeServer(const Options& options)
{
    // An empty certificate path gives plain HTTP; otherwise the certificate and key are loaded,
    // and a failure to use them throws before any socket is opened.
    if (options.certFile.empty())
        return std::make_unique<httplib::Server>();
    auto server = std::make_unique<httplib::SSLServer>(options.certFile.c_str(), options.keyFile.c_str());
    if (!server->is_valid())
        throw std::runtime_error("cannot use certificate " + options.certFile + " with key " + options.keyFile);
    return server;
}

} // namespace

// Members are built in declaration order, so m_state, m_scripts and m_log exist before m_api and
// m_control take references to them.
SimServer::SimServer(const Options& options)
    : m_options(options)
    , m_server(makeServer(options))
    , m_state(options.account, options.knobs())
    , m_api(m_state)
    , m_control(m_state, m_scripts, m_log, [this] { interruptPauses(); })
{
    if (!options.knownShipmentsFile.empty()) {
        const KnownCount known = learnShipmentsFromFile(m_state, options.knownShipmentsFile);
        std::cout << "courier-sim knows " << known.awbs << " AWBs and " << known.orders << " pickup orders from "
                  << options.knownShipmentsFile;
        if (known.unreadable > 0)
            std::cout << " (" << known.unreadable << " unreadable lines skipped)";
        std::cout << std::endl;
    }
    // Delayed answers hold a worker each; keep enough for a test that stalls several requests at once.
    m_server->new_task_queue = [threads = options.threads] {
        // Every task queue the library asks for gets options.threads workers, a value captured by
        // copy.
        return new httplib::ThreadPool(threads);
    };
    // A client keeps one connection for a whole session, as it does with the real service; answers go out at
    // once instead of waiting for the client's delayed acknowledgement.
    m_server->set_keep_alive_max_count(100000);
    m_server->set_tcp_nodelay(true);
    const auto handler = [this](const httplib::Request& request, httplib::Response& response) {
        serve(request, response);
    };
    // The library would wait for a body that never comes when a POST carries no length: such a request has none.
    m_server->set_pre_routing_handler([this](const httplib::Request& request, httplib::Response& response) {
        const bool bodyless = !request.has_header("Content-Length") && !request.has_header("Transfer-Encoding");
        // Only bodyless POST, PUT and PATCH requests are taken here. Anything else is left
        // Unhandled and reaches the ".*" routes below, which all share the same handler.
        if (!bodyless || (request.method != "POST" && request.method != "PUT" && request.method != "PATCH"))
            return httplib::Server::HandlerResponse::Unhandled;
        serve(request, response);
        return httplib::Server::HandlerResponse::Handled;
    });
    m_server->Get(".*", handler);
    m_server->Post(".*", handler);
    m_server->Put(".*", handler);
    m_server->Patch(".*", handler);
    m_server->Delete(".*", handler);
    m_server->Options(".*", handler);
}

SimServer::~SimServer()
{
    stop();
}

int SimServer::bind()
{
    // With port 0 the system picks a free port and that number is returned. A fixed port returns
    // itself on success and -1 on failure, which then throws.
    const int port = m_options.port == 0
        ? m_server->bind_to_any_port(m_options.host)
        : (m_server->bind_to_port(m_options.host, m_options.port) ? m_options.port : -1);
    if (port <= 0)
        throw std::runtime_error("cannot listen on " + m_options.host + " port " + std::to_string(m_options.port));
    return port;
}

void SimServer::run()
{
    // Blocks the calling thread until stop().
    m_server->listen_after_bind();
}

void SimServer::stop()
{
    // Pauses are woken first, so workers held in a scripted delay give up and release their
    // connections before the server is stopped.
    interruptPauses();
    if (m_server->is_running())
        m_server->stop();
}

void SimServer::serve(const httplib::Request& request, httplib::Response& response)
{
    const Incoming incoming = toIncoming(request);
    Reply reply;
    try {
        // Control requests skip the log, the latency and the scripts, so a test can set up and
        // inspect state without touching them.
        if (ControlApi::isControlPath(incoming.path)) {
            reply = m_control.handle(incoming);
        } else {
            m_log.add(incoming);
            // The result of this pause is ignored: an interrupted latency wait just ends early and
            // the request carries on.
            if (const int latency = m_state.knobs().latencyMs; latency > 0)
                pause(latency);
            const std::optional<ScriptedAnswer> answer = m_scripts.take(incoming.method, incoming.path);
            // delayMs plays no part in this branch; the real handling runs and its change to the
            // state stays, even though the client never hears of it.
            if (answer && answer->loseAnswer) {
                // The courier did it; its answer dies with the connection.
                m_api.handle(incoming);
                dropConnection(request.local_port, request.remote_port);
                response.set_header("Connection", "close");
                return;
            }
            if (answer && answer->carryOut) {
                // The courier did it; then a gateway's error, or its own answer too late.
                const Reply done = m_api.handle(incoming);
                // Without keepAnswer, control falls through to answerScripted: the state has
                // changed, but the client gets the scripted status and body.
                if (answer->keepAnswer) {
                    if (answer->delayMs > 0 && !pause(answer->delayMs)) {
                        dropConnection(request.local_port, request.remote_port);
                        response.set_header("Connection", "close");
                        return;
                    }
                    response.status = done.status;
                    response.set_content(done.body, done.contentType);
                    return;
                }
            }
            if (answer) {
                answerScripted(*answer, request, response);
                return;
            }
            reply = m_api.handle(incoming);
        }
    } catch (const std::exception& error) {
        std::cerr << "courier-sim: " << error.what() << std::endl;
        // Any exception from the control side, the courier handling or the scripting ends in this
        // 500, after the message is written to stderr.
        reply = jsonReply(500, R"({"message":"Server Error"})");
    }
    response.status = reply.status;
    response.set_content(reply.body, reply.contentType);
}

void SimServer::answerScripted(const ScriptedAnswer& answer, const httplib::Request& request,
                               httplib::Response& response)
{
    // A delay cut short by interruptPauses is handled exactly like drop.
    const bool interrupted = answer.delayMs > 0 && !pause(answer.delayMs);
    if (answer.drop || interrupted) {
        dropConnection(request.local_port, request.remote_port);
        response.set_header("Connection", "close");
        return;
    }
    response.status = answer.status;
    for (const auto& [name, value] : answer.headers)
        response.set_header(name, value);
    // The body is held by a shared pointer and captured by copy because the providers below run
    // after this method has returned.
    auto body = std::make_shared<const std::string>(answer.body);
    const int byteDelay = answer.byteDelayMs;
    if (answer.chunked) {
        response.set_chunked_content_provider(
            answer.contentType, [this, body, byteDelay](std::size_t offset, httplib::DataSink& sink) {
                if (offset >= body->size()) {
                    sink.done();
                    return true;
                }
                if (byteDelay > 0 && !pause(byteDelay))
                    return false;
                // Two chunks at least, so that a client really has to join them.
                const std::size_t piece = byteDelay > 0 ? 1 : std::max<std::size_t>(1, body->size() / 2);
                // With no byte delay, a 10-byte body goes out as two pieces of 5 and then done; a
                // 1-byte body still gets one piece of 1, and an empty body finishes at once.
                return sink.write(body->data() + offset, std::min(piece, body->size() - offset));
            });
    } else if (byteDelay > 0 && !body->empty()) {
        // The length is declared up front. Each call waits byteDelay ms and writes the one byte at
        // the offset asked for; a false return from an interrupted wait aborts the response.
        response.set_content_provider(
            body->size(), answer.contentType,
            [this, body, byteDelay](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                if (!pause(byteDelay))
                    return false;
                return sink.write(body->data() + offset, 1);
            });
    } else {
        response.set_content(*body, answer.contentType);
    }
}

bool SimServer::pause(int milliseconds)
{
    std::unique_lock lock(m_pauseMutex);
    // The generation is read under the lock, so an interruptPauses that comes later always changes
    // it in a way the predicate sees, even if its notify comes before the wait begins.
    const unsigned long generation = m_generation;
    // wait_for returns true when the predicate holds, meaning the generation moved. So pause
    // returns false on interruption and true when the full time ran out.
    return !m_pauseWake.wait_for(lock, std::chrono::milliseconds(milliseconds),
                                 [&] { return m_generation != generation; });
}

void SimServer::interruptPauses()
{
    {
        std::lock_guard lock(m_pauseMutex);
        // The counter is bumped under the lock and then every waiter is notified. Only pauses
        // already under way end early; a pause begun afterwards waits its full time.
        ++m_generation;
    }
    m_pauseWake.notify_all();
}

} // namespace sim
