// The sound output on Linux: the desktop's sound server through the PulseAudio protocol, which
// PulseAudio and PipeWire (pipewire-pulse) both speak.
//
// Qt Multimedia speaks it too, but in two ways that an evening cannot live with (Qt 6.4): when
// the server goes away it tries to meet it again once, three seconds later, and never after,
// so a server that takes longer to come back leaves the rest of the evening silent; and it
// drains a stream whenever it runs dry, after which PipeWire's server may stop reading it. Here
// a lost server is looked for again at every stream the engine asks for, and a stream is only
// ever written to.
//
// Nothing here waits for the server: the connection and the stream come up in the background
// (the library's own thread), and until they are up the stream takes nothing.
#include <pulse/pulseaudio.h>

#include "platform/sound_engine.h"

namespace tirabel::platform {

namespace {

// The library's thread runs every callback and owns every object while it runs; this thread
// takes its lock for each call.
class Locked {
public:
    explicit Locked(pa_threaded_mainloop* loop) : loop_(loop) { pa_threaded_mainloop_lock(loop_); }
    ~Locked() { pa_threaded_mainloop_unlock(loop_); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

private:
    pa_threaded_mainloop* loop_;
};

constexpr pa_sample_spec kSpec = {PA_SAMPLE_S16LE, sound::kMixRate, sound::kMixChannels};

class PulseStream final : public SoundStream {
public:
    PulseStream(pa_threaded_mainloop* loop, pa_context* context, int buffer_ms)
        : loop_(loop), context_(pa_context_ref(context)), buffer_ms_(buffer_ms) {}
    ~PulseStream() override {
        Locked lock(loop_);
        if (stream_) close_on_server(stream_);
        pa_context_unref(context_);
    }

    qint64 writable() override {
        Locked lock(loop_);
        const pa_context_state_t connection = pa_context_get_state(context_);
        if (!PA_CONTEXT_IS_GOOD(connection)) return -1;
        if (connection != PA_CONTEXT_READY) return 0;  // still meeting the server
        if (!stream_) return connect() ? 0 : -1;
        const pa_stream_state_t state = pa_stream_get_state(stream_);
        if (!PA_STREAM_IS_GOOD(state)) return -1;
        if (state != PA_STREAM_READY) return 0;
        const std::size_t room = pa_stream_writable_size(stream_);
        return room == static_cast<std::size_t>(-1) ? -1 : static_cast<qint64>(room);
    }

    void write(const char* data, qint64 bytes) override {
        Locked lock(loop_);
        // A write that fails shows at the next look at the room left.
        if (stream_)
            pa_stream_write(stream_, data, static_cast<std::size_t>(bytes), nullptr, 0, PA_SEEK_RELATIVE);
    }

private:
    // Closes `stream` on the server too, and lets go of it. A stream the server has not made
    // yet (one asked for while the server hung) has nothing to close: the library only lets go
    // of it, the server makes it once it answers again, and it would stay there, silent, until
    // the program ends. Such a stream is kept until the server has made it, and closed then.
    static void close_on_server(pa_stream* stream) {
        if (pa_stream_get_state(stream) != PA_STREAM_CREATING) {
            pa_stream_disconnect(stream);
            pa_stream_unref(stream);
            return;
        }
        // The reference is the callback's now; it lets go once the stream is closed or failed
        // (as it does when the connection goes).
        pa_stream_set_state_callback(
            stream,
            [](pa_stream* made, void*) {
                const pa_stream_state_t state = pa_stream_get_state(made);
                if (state == PA_STREAM_READY) {
                    pa_stream_disconnect(made);
                } else if (!PA_STREAM_IS_GOOD(state)) {
                    pa_stream_set_state_callback(made, nullptr, nullptr);
                    pa_stream_unref(made);
                }
            },
            nullptr);
    }

    // On the default output, asking for the engine's latency (the server then mixes only that
    // far ahead of the speaker).
    bool connect() {
        stream_ = pa_stream_new(context_, "Tirabel", &kSpec, nullptr);
        if (!stream_) return false;
        pa_buffer_attr buffer;
        buffer.maxlength = static_cast<std::uint32_t>(-1);
        buffer.tlength = static_cast<std::uint32_t>(pa_usec_to_bytes(pa_usec_t{1000} * buffer_ms_, &kSpec));
        buffer.prebuf = static_cast<std::uint32_t>(-1);
        buffer.minreq = static_cast<std::uint32_t>(-1);
        buffer.fragsize = static_cast<std::uint32_t>(-1);
        return pa_stream_connect_playback(stream_, nullptr, &buffer, PA_STREAM_ADJUST_LATENCY, nullptr,
                                          nullptr) == 0;
    }

    pa_threaded_mainloop* loop_;
    pa_context* context_;
    const int buffer_ms_;
    pa_stream* stream_ = nullptr;
};

class PulseOutput final : public SoundOutput {
public:
    PulseOutput() : loop_(pa_threaded_mainloop_new()) {
        if (loop_ && pa_threaded_mainloop_start(loop_) < 0) {
            pa_threaded_mainloop_free(loop_);
            loop_ = nullptr;
        }
    }
    ~PulseOutput() override {
        if (!loop_) return;
        {
            Locked lock(loop_);
            drop_context();
        }
        pa_threaded_mainloop_stop(loop_);
        pa_threaded_mainloop_free(loop_);
    }

    std::unique_ptr<SoundStream> open(int buffer_ms) override {
        if (!loop_) return nullptr;
        Locked lock(loop_);
        // A connection that failed (the server went away) is given up for a new one.
        if (context_ && !PA_CONTEXT_IS_GOOD(pa_context_get_state(context_))) drop_context();
        if (!context_) {
            pa_proplist* properties = pa_proplist_new();
            pa_proplist_sets(properties, PA_PROP_APPLICATION_NAME, "Tirabel");
            pa_proplist_sets(properties, PA_PROP_APPLICATION_ICON_NAME, "tirabel");
            context_ =
                pa_context_new_with_proplist(pa_threaded_mainloop_get_api(loop_), "Tirabel", properties);
            pa_proplist_free(properties);
            if (!context_) return nullptr;
            // No server to meet (none runs, or its socket is gone): known at once. Never one
            // started by us: this is asked again twice a second while there is none, and a
            // server the desktop stopped, or left out on purpose, is not ours to start.
            if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
                drop_context();
                return nullptr;
            }
        }
        return std::make_unique<PulseStream>(loop_, context_, buffer_ms);
    }

private:
    void drop_context() {
        if (!context_) return;
        pa_context_disconnect(context_);
        pa_context_unref(context_);
        context_ = nullptr;
    }

    pa_threaded_mainloop* loop_;
    pa_context* context_ = nullptr;  // the connection to the server, shared by its streams
};

}  // namespace

std::unique_ptr<SoundOutput> default_sound_output() { return std::make_unique<PulseOutput>(); }

}  // namespace tirabel::platform
