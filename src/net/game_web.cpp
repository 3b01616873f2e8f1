// GameWeb: libcurl's multi interface on one worker thread; see game_web.h.
#include "net/game_web.h"

#include <curl/curl.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>
#include <utility>
#include <vector>

#include "game/message_queue.h"
#include "platform/credential_store.h"
#include "platform/engine/log.h"
#include "platform/engine/resources.h"
#include "platform/image_codec.h"
#include "profile/client_config.h"
#include "profile/corvalix_config_data.h"
#include "profile/server_address.h"

namespace domino {

namespace {

// Runs web requests and local file reads on one worker thread and brings their results back to the
// main loop. A request takes an id, leaves its callback in a map on the main loop and passes a Job
// through a locked queue. The worker performs it and pushes a Done with the same id, and
// pollEvents() matches the two and runs the callback. Requests and pollEvents() must therefore
// share the main loop, since ids and callback maps have no lock, and nothing is delivered unless
// pollEvents() is called. Registration, uploads and the board are JSON posts built on this path.
std::atomic<GameWeb*> gInstance{nullptr};

void initCurlOnce() {
    // libcurl's global setup has to come before its other calls and should run once per process,
    // however many GameWeb objects are made.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The kind decides what the worker does with the result: Data returns the body as text, Picture
// decodes it first, and Local reads a file without using curl.
enum class JobKind { Data, Picture, Local };

// A request as the worker sees it: no callback ever crosses threads.
struct Job {
    std::uint64_t id = 0;
    JobKind kind = JobKind::Data;
    std::string url;
    std::string verb;
    std::string payload;  // the body, or the file path of "LOCAL"
    std::string bearer;   // a provider's token for "Authorization: Bearer"; "" for none
    bool followRedirects = false;
};

// A finished request, as the main loop receives it.
struct Done {
    std::uint64_t id = 0;
    // Set alone when the transfer itself failed, while httpError alone means a status of 400 or
    // more. Both are set when there is no usable content: a missing or oversized file, a body that
    // is no picture, or a refused picture path.
    bool networkError = false;
    bool httpError = false;
    NullableString error;
    // Also filled for an HTTP error, so that the callback can read the server's own error body.
    NullableString data;
    engine::PicturePtr picture;
};

// "HTTP 401: <the server's error>" from a status and the reply's body.
std::string httpErrorText(long status, const std::string& body) {
    std::string text = "HTTP " + std::to_string(status);
    // A body that is not a JSON object, or has no text under "error", leaves just the status, such
    // as "HTTP 500".
    auto parsed = parseObject(body);
    if (parsed.value) {
        auto it = parsed.value->find("error");
        if (it != parsed.value->end() && it->is_string()) text += ": " + it->get<std::string>();
    }
    return text;
}

// The answer of a host that has no such file: a player without a picture,
// not a failure of the host.
bool notFound(const NullableString& error) {
    // Relies on the prefix written by httpErrorText(), so it matches with or without the server's
    // own message after it.
    return error && error->rfind("HTTP 404", 0) == 0;
}

// The fields the connection's thread may write, read under its lock.
NullableString sessionTicket(const ClientConfig& das) {
    std::lock_guard guard(das.sessionLock);
    // The copy is made before the guard unlocks, so the caller's value is unaffected by later
    // writes from the other thread.
    return das.csrf;
}
NullableString playerName(const ClientConfig& das) {
    std::lock_guard guard(das.sessionLock);
    return das.player;
}

// Runs on the worker, which keeps the decoding off the main loop. A null result comes with the
// reason in error.
engine::PicturePtr decodePicture(const std::string& bytes, std::string& error) {
    std::vector<std::uint8_t> raw(bytes.begin(), bytes.end());
    auto image = decodeImage(raw);
    if (!image || image->empty()) {
        error = "the reply is not a picture";
        return nullptr;
    }
    auto picture = std::make_shared<engine::Picture>(image->width, image->height);
    picture->bytes() = std::move(image->rgba);
    return picture;
}

}  // namespace

WebOptions configuredWebOptions() {
    WebOptions options;
    options.extraCaFile = configuredServerAddress().cafile;
    return options;
}

// --- the worker ----------------------------------------------------------------------

struct GameWeb::Impl {
    explicit Impl(WebOptions o) : options(std::move(o)) {
        initCurlOnce();
        multi = curl_multi_init();
        // Started last: run() uses multi, the mutex and the queues at once, and members declared
        // after worker would not exist yet if the thread began in the initializer list.
        worker = std::thread([this] { run(); });
    }
    ~Impl() {
        {
            std::lock_guard lock(inMutex);
            stopping = true;
        }
        // Ends a poll that could otherwise sleep for up to a second, so the join returns sooner.
        curl_multi_wakeup(multi);
        worker.join();
        // Only after the join, because the worker still removes its remaining transfers from this
        // handle on its way out.
        curl_multi_cleanup(multi);
    }

    // One transfer under way.
    struct Transfer {
        Job job;
        CURL* easy = nullptr;
        curl_slist* headers = nullptr;
        std::string body;
        bool tooLarge = false;
        std::size_t cap = 0;
        char errbuf[CURL_ERROR_SIZE] = {};
        std::string caError;  // set when the extra CA file could not be read
        const std::string* caFile = nullptr;
    };

    void submit(Job job) {
        {
            std::lock_guard lock(inMutex);
            incoming.push_back(std::move(job));
        }
        // A wakeup sent while the worker is not polling is remembered by curl and ends the next
        // poll at once, so a job queued just after the worker looked does not wait.
        curl_multi_wakeup(multi);
    }

    // Called by the worker for work it has done, and by the main loop for requests that are
    // answered without a transfer.
    void finish(Done done) { finished.push(std::move(done)); }

    static std::size_t onWrite(char* data, std::size_t size, std::size_t count, void* user) {
        auto* t = static_cast<Transfer*>(user);
        const std::size_t n = size * count;
        // Checked before appending, so the body never grows past the cap: with a cap of 1000 and
        // 900 bytes held, a piece of 200 is refused. complete() reads the flag to name the real
        // cause.
        if (t->body.size() + n > t->cap) {
            t->tooLarge = true;
            return 0;  // aborts the transfer with CURLE_WRITE_ERROR
        }
        t->body.append(data, n);
        return n;
    }

    // Adds the extra CA file to the trust store curl has already filled with
    // the system's authorities.
    static CURLcode onSslContext(CURL*, void* sslctx, void* user) {
        auto* t = static_cast<Transfer*>(user);
        auto* ctx = static_cast<SSL_CTX*>(sslctx);
        // The store still belongs to the context, so it is not freed here.
        X509_STORE* store = SSL_CTX_get_cert_store(ctx);
        if (!store || X509_STORE_load_file(store, t->caFile->c_str()) != 1) {
            // curl's code alone would not say which file failed; complete() adds this text to the
            // error.
            t->caError = "cannot read the CA file " + *t->caFile;
            return CURLE_SSL_CACERT_BADFILE;
        }
        return CURLE_OK;
    }

    void start(Job job) {
        // Read right here on the worker, so the disk does not hold up the main loop, though
        // running transfers wait meanwhile.
        if (job.kind == JobKind::Local) {
            finish(readLocal(job));
            return;
        }
        // curl keeps raw pointers to this object and its error buffer, so it lives on the heap and
        // must stay at one address until release().
        auto t = std::make_unique<Transfer>();
        t->job = std::move(job);
        t->cap = options.maxReplyBytes;
        CURL* e = curl_easy_init();
        t->easy = e;
        curl_easy_setopt(e, CURLOPT_URL, t->job.url.c_str());
        // Other schemes that curl may support, such as file, are refused even if an address names
        // one.
        curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
        // curl must not use signals for its timeouts, as they do not work reliably in a program
        // with several threads.
        curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, options.connectTimeoutMs);
        curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, options.totalTimeoutMs);
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
        // The value 2 requires the certificate to match the host name; the line before checks its
        // chain of authorities.
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
        curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errbuf);
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Impl::onWrite);
        curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
        curl_easy_setopt(e, CURLOPT_PRIVATE, t.get());
        curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
        if (!options.extraCaFile.empty()) {
            // Points into options, which outlives the transfers because the destructor joins the
            // worker first.
            t->caFile = &options.extraCaFile;
            curl_easy_setopt(e, CURLOPT_SSL_CTX_FUNCTION, &Impl::onSslContext);
            curl_easy_setopt(e, CURLOPT_SSL_CTX_DATA, t.get());
        }
        if (t->job.kind == JobKind::Picture) {
            t->headers = curl_slist_append(t->headers, "Accept: image/*");
        } else {
            t->headers = curl_slist_append(t->headers, "Content-Type: application/json");
        }
        if (t->job.verb == "POST") {
            // An empty Expect stops curl from waiting for "100 Continue".
            t->headers = curl_slist_append(t->headers, "Expect:");
            curl_easy_setopt(e, CURLOPT_POST, 1L);
            // curl does not copy this buffer; the payload stays in the transfer's job until the
            // request is over.
            curl_easy_setopt(e, CURLOPT_POSTFIELDS, t->job.payload.data());
            // With the size given, curl does not look for a terminating zero, so the body may
            // contain zero bytes.
            curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(t->job.payload.size()));
        }
        if (!t->job.bearer.empty())
            t->headers =
                curl_slist_append(t->headers, ("Authorization: Bearer " + t->job.bearer).c_str());
        if (t->job.followRedirects) {
            // Without this, a 3xx reply is not followed and reaches complete() as an ordinary
            // reply, being below 400.
            curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
            curl_easy_setopt(e, CURLOPT_MAXREDIRS, 3L);
            curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        }
        // curl uses the list without copying it, so it is freed in release() and not here.
        curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headers);
        curl_multi_add_handle(multi, e);
        transfers.push_back(std::move(t));
    }

    Done readLocal(const Job& job) {
        Done d;
        d.id = job.id;
        std::error_code ec;
        // The error code overload does not throw; a directory or a missing path simply gives
        // false.
        const bool isFile = std::filesystem::is_regular_file(job.payload, ec);
        std::ifstream in;
        if (isFile) in.open(job.payload, std::ios::binary);
        std::string text;
        if (in) text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (!isFile || !in.is_open() || in.bad()) {
            d.networkError = d.httpError = true;
            d.error = "Could not find Data: " + job.payload;
        } else if (text.size() > options.maxReplyBytes) {
            d.networkError = d.httpError = true;
            d.error = "the file is larger than " + std::to_string(options.maxReplyBytes) + " bytes";
        } else {
            d.data = std::move(text);
        }
        return d;
    }

    // Judges in a fixed order: first the transfer, then the status, then the content. Later steps
    // may thus assume that a complete body arrived. It moves the body out, so it is called once
    // per transfer.
    Done complete(Transfer& t, CURLcode result) {
        Done d;
        d.id = t.job.id;
        // Stays 0 when no reply came.
        long status = 0;
        curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
        if (result != CURLE_OK) {
            d.networkError = true;
            std::string text = curl_easy_strerror(result);
            // Replaces curl's text, which would only report a write error for a body that
            // onWrite() cut off.
            if (t.tooLarge)
                text = "the reply is larger than " + std::to_string(t.cap) + " bytes";
            else if (!t.caError.empty())
                text += ": " + t.caError;
            else if (t.errbuf[0])
                text += ": " + std::string(t.errbuf);
            d.error = text;
            return d;
        }
        // curl counts such a reply as a successful transfer, because it is not told to fail on
        // HTTP errors, so the status needs its own check.
        if (status >= 400) {
            d.httpError = true;
            d.error = httpErrorText(status, t.body);
            d.data = std::move(t.body);
            return d;
        }
        if (t.job.kind == JobKind::Picture) {
            std::string why;
            d.picture = decodePicture(t.body, why);
            if (!d.picture) {
                // The transfer went well but gave nothing usable, so it is reported as failed in
                // both ways.
                d.networkError = d.httpError = true;
                d.error = why;
            }
            return d;
        }
        d.data = std::move(t.body);
        return d;
    }

    void release(Transfer& t) {
        // The handle leaves the multi handle before it is destroyed, and the headers go last
        // because the easy handle refers to them until then.
        curl_multi_remove_handle(multi, t.easy);
        curl_easy_cleanup(t.easy);
        curl_slist_free_all(t.headers);
    }

    // One round takes the new jobs, lets curl move data, hands over what is finished and then
    // sleeps until there is network activity, a wakeup or a second has passed.
    void run() {
        for (;;) {
            std::deque<Job> jobs;
            {
                std::lock_guard lock(inMutex);
                if (stopping) break;
                // Swapping empties the shared queue in one step, so the lock is not held while
                // jobs start or files are read.
                jobs.swap(incoming);
            }
            for (auto& job : jobs) start(std::move(job));

            int running = 0;
            curl_multi_perform(multi, &running);
            int left = 0;
            while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
                if (msg->msg != CURLMSG_DONE) continue;
                Transfer* t = nullptr;
                // Gets back the Transfer that start() attached with CURLOPT_PRIVATE.
                curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &t);
                // Copied now because curl's message is no longer valid once release() removes the
                // handle.
                const CURLcode result = msg->data.result;
                // Must come before release(), since complete() still asks the easy handle for its
                // status.
                finish(complete(*t, result));
                release(*t);
                // This destroys the transfer, so t must not be used afterwards.
                std::erase_if(transfers, [t](const auto& p) { return p.get() == t; });
            }
            curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
        }
        // Transfers still under way at shutdown are dropped without a Done, so their callbacks do
        // not run.
        for (auto& t : transfers) release(*t);
        transfers.clear();
    }

    // Not changed after construction, which lets both threads read it without a lock.
    WebOptions options;
    // While the worker runs, the main loop uses this only for curl_multi_wakeup(), the one multi
    // call that curl allows from another thread.
    CURLM* multi = nullptr;
    std::thread worker;

    // Guards incoming and stopping, which both threads use.
    std::mutex inMutex;
    std::deque<Job> incoming;
    bool stopping = false;

    // Finished requests, in the order they finished (worker to main loop).
    MessageQueue<Done> finished;

    // Worker only.
    std::vector<std::unique_ptr<Transfer>> transfers;

    // Main loop only: the callbacks of requests not yet delivered.
    std::uint64_t nextId = 1;
    std::map<std::uint64_t, WebCallback> dataCallbacks;
    std::map<std::uint64_t, PictureCallback> pictureCallbacks;
};

// --- requests ------------------------------------------------------------------------

GameWeb::GameWeb(WebOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {
    GameWeb* none = nullptr;
    // The first object becomes the instance; one made while it exists works on its own but is not
    // returned by Instance().
    gInstance.compare_exchange_strong(none, this);
}

GameWeb::~GameWeb() {
    GameWeb* self = this;
    // Clears the pointer only if it names this object, and does so before the worker is joined, so
    // Instance() no longer returns an object being torn down.
    gInstance.compare_exchange_strong(self, nullptr);
    impl_.reset();  // joins the worker; undelivered callbacks go with it
}

GameWeb* GameWeb::Instance() {
    return gInstance.load();
}

// For "LOCAL" the payload is the file's path and the endpoint is not used. With a verb other than
// these three nothing is queued and the callback does not run.
void GameWeb::LoadRemoteData(const std::string& endpoint, const std::string& verb,
                             const std::string& payload, WebCallback callback) {
    Job job;
    if (verb == "POST" || verb == "GET")
        job.kind = JobKind::Data;
    else if (verb == "LOCAL")
        job.kind = JobKind::Local;
    else
        return;
    // Data and picture requests draw from the same counter, so an id is found in one of the two
    // callback maps and not in both.
    job.id = impl_->nextId++;
    job.url = endpoint;
    job.verb = verb;
    job.payload = payload;
    // Stored before submit(), which takes the job and its id away.
    impl_->dataCallbacks[job.id] = std::move(callback);
    impl_->submit(std::move(job));
}

// The worker also decodes the reply, so the callback receives a ready picture or an error.
void GameWeb::GetRemoteTexture(const std::string& pictureURI, PictureCallback callback) {
    Job job;
    job.kind = JobKind::Picture;
    job.id = impl_->nextId++;
    job.url = pictureURI;
    job.verb = "GET";
    impl_->pictureCallbacks[job.id] = std::move(callback);
    impl_->submit(std::move(job));
}

namespace {
// A GET of a sign-in provider's API, with its token and following redirects.
Job providerGet(std::uint64_t id, JobKind kind, const std::string& url, const std::string& token) {
    Job job;
    job.id = id;
    job.kind = kind;
    job.url = url;
    job.verb = "GET";
    job.bearer = token;
    job.followRedirects = true;
    return job;
}
}  // namespace

void GameWeb::GetWithToken(const std::string& url, const std::string& token, WebCallback callback) {
    Job job = providerGet(impl_->nextId++, JobKind::Data, url, token);
    impl_->dataCallbacks[job.id] = std::move(callback);
    impl_->submit(std::move(job));
}

void GameWeb::GetTextureWithToken(const std::string& url, const std::string& token,
                                  PictureCallback callback) {
    Job job = providerGet(impl_->nextId++, JobKind::Picture, url, token);
    impl_->pictureCallbacks[job.id] = std::move(callback);
    impl_->submit(std::move(job));
}

// Ends in one of three ways: the path is refused, the board already shows that there is no
// picture, or the host is asked. In each case the callback waits for pollEvents() and does not run
// inside this call, so callers can rely on one order.
void GameWeb::LoadPlayerPicture(const ClientConfig& das, const std::string& picturePath,
                                engine::Resources& resources, PictureCallback callback) {
    // The path comes from the board: it may only name a picture of the
    // host's "img/" folder, so a hostile board can neither point the request
    // elsewhere nor replace one of the game's own pictures by its path.
    if (picturePath.rfind("img/", 0) != 0 || picturePath.find("..") != std::string::npos ||
        picturePath.find_first_of("?#\\:@") != std::string::npos) {
        Done refused;
        refused.id = impl_->nextId++;
        refused.networkError = refused.httpError = true;
        refused.error = "not a picture path of the host: " + picturePath;
        engine::logWarning("a player's picture was refused: " + *refused.error);
        // Uses the normal delivery path without the worker: the callback is filed under the id and
        // the finished result is queued directly.
        impl_->pictureCallbacks[refused.id] = std::move(callback);
        impl_->finish(std::move(refused));
        return;
    }
    // A table names every player's picture path, also of a player who has
    // none: one the board lists without a picture is not asked for, the host
    // could only answer that it has no such file.
    for (const auto& [key, p] : pBoard.players) {
        (void)key;
        if (!p.ddupit || (p.picture && !p.picture->empty())) continue;
        // For a listed player with ddupit 42 and no picture, the path img/spool/42.jpg is answered
        // here, while another path moves on to the next player.
        if (picturePath != "img/spool/" + *p.ddupit + ".jpg") continue;
        Done none;
        none.id = impl_->nextId++;
        // Shaped like a real 404 from complete(): httpError without networkError, and a text that
        // starts with the status.
        none.httpError = true;
        none.error = "HTTP 404: the player has no picture";
        impl_->pictureCallbacks[none.id] = std::move(callback);
        impl_->finish(std::move(none));
        return;
    }
    // The resources are captured by reference, so they must outlive the request; the address is
    // read from das now and not when the reply comes.
    GetRemoteTexture(
        das.webAddress() + picturePath,
        [&resources, picturePath, callback = std::move(callback)](
            bool net, bool http, const NullableString& error, engine::PicturePtr picture) {
            // Registered before the callback runs, so the callback can already use the picture
            // under its path.
            if (picture)
                resources.registerPicture(picturePath, *picture);
            else if (notFound(error))
                // A player without a picture keeps the generic one.
                engine::logDebug("no picture at " + picturePath + ": the generic one is shown");
            else
                engine::logWarning("the picture at " + picturePath +
                                   " could not be loaded: " + error.value_or("no picture"));
            if (callback) callback(net, http, error, picture);
        });
}

void GameWeb::pollEvents() {
    // Those finished by now; what finishes while their callbacks run waits
    // for the next frame.
    for (std::size_t n = impl_->finished.size(); n > 0; --n) {
        std::optional<Done> next = impl_->finished.tryPop();
        if (!next) break;
        Done& done = *next;
        if (auto it = impl_->dataCallbacks.find(done.id); it != impl_->dataCallbacks.end()) {
            WebCallback cb = std::move(it->second);
            // The callback is moved out and its entry erased before it runs, so it may start new
            // requests, which change this map, and pending() no longer counts it.
            impl_->dataCallbacks.erase(it);
            if (cb) cb(done.networkError, done.httpError, done.error, done.data);
        } else if (auto pt = impl_->pictureCallbacks.find(done.id);
                   pt != impl_->pictureCallbacks.end()) {
            PictureCallback cb = std::move(pt->second);
            impl_->pictureCallbacks.erase(pt);
            if (cb) cb(done.networkError, done.httpError, done.error, done.picture);
        }
    }
}

std::size_t GameWeb::pending() const {
    // Counts requests until their callback is taken up, including those that have finished but
    // wait for pollEvents().
    return impl_->dataCallbacks.size() + impl_->pictureCallbacks.size();
}

// --- the session ---------------------------------------------------------------------

std::string GameWeb::credentialKey(const ClientConfig& das, const std::string& ddupit) {
    // The address is part of the key, so a credential kept for one server is not sent to another,
    // and each ddupit has its own.
    return "device-credential " + das.webAddress() + " " + ddupit;
}

corvalixReg GameWeb::registrationFor(const ClientConfig& das, const NullableString& credential) {
    corvalixReg r;
    r.auth_type = das.auth_type;
    r.external_id = das.externalId;
    r.player = das.player;
    r.name = das.name;
    r.country = das.country;
    r.ddupit = das.ddupit;
    r.AuthToken = das.AuthToken;
    r.version = das.version;
    r.device = das.device;
    r.device_credential = credential;
    return r;
}

// The reply is applied later, from pollEvents(), to das and store as captured here, so both must
// still exist then. A failure leaves das unchanged and reaches the callback with an error and a
// notice.
void GameWeb::Register(ClientConfig& das, CredentialStore* store, RegistrationCallback callback) {
    NullableString credential;
    // Without a known ddupit there is no key to look under, and the registration goes out without
    // a credential.
    if (store && das.ddupit && !das.ddupit->empty())
        credential = store->get(credentialKey(das, *das.ddupit));
    const std::string body = dumpCompact(toWire(registrationFor(das, credential)));
    LoadRemoteData(
        das.webAddress() + "wanato", "POST", body,
        [this, &das, store, callback = std::move(callback)](
            bool net, bool http, const NullableString& error, const NullableString& data) {
            Registration out;
            out.error = error;
            auto failed = [&](std::string why) {
                // An error from the transfer or the server is kept; the given reason fills in only
                // when there was none.
                if (!out.error) out.error = std::move(why);
                // "HTTP 401: ..." gives notice m16, while "HTTP 500" or a lost connection gives
                // m06.
                const bool refused = http && out.error->find("401") != std::string::npos;
                out.notice = refused ? "m16" : "m06";
                engine::logInfo("web :: registration failed: " + *out.error);
                if (callback) callback(out);
            };
            // Tested before the data, because an HTTP error also carries a body, which must not be
            // read as a registration.
            if (net || http) return failed("registration failed");
            if (!data || data->empty()) return failed("empty reply to the registration");
            auto parsed = parseObject(*data);
            // Both the ddupit and the wanato value must be present and not empty, as the session
            // is built from the pair.
            if (!parsed.value || !fromWire(*parsed.value, out.reply) || !out.reply.ddupit ||
                out.reply.ddupit->empty() || !out.reply.wanato || out.reply.wanato->empty())
                return failed("unreadable reply to the registration");
            // Filed under the ddupit of the reply, since das may have none yet. A store that fails
            // costs only a warning, and the registration still succeeds.
            if (out.reply.device_credential && !out.reply.device_credential->empty() && store &&
                !store->set(credentialKey(das, *out.reply.ddupit), *out.reply.device_credential))
                engine::logWarning("web :: the device credential could not be kept in the " +
                                   store->kind() + " store");
            {
                // Both values change under one lock, so a reader holding it does not see a new
                // ddupit with an old csrf.
                std::lock_guard guard(das.sessionLock);
                das.ddupit = out.reply.ddupit;
                das.csrf = out.reply.wanato;
            }
            das.needUpdate = out.reply.needUpdate;
            das.ads_enabled = out.reply.ads_enabled;
            mayPlay_ = out.reply.may_play;
            registered_ = true;
            out.ok = true;
            out.error.reset();
            if (callback) callback(out);
        });
}

void GameWeb::Register(ClientConfig& das, RegistrationCallback callback) {
    Register(das, &corvalixConfigData::credentials(), std::move(callback));
}

void GameWeb::SendPicture(const ClientConfig& das, const std::string& endpoint,
                          const std::string& jpegBase64, WebCallback callback) {
    playerImageData r;
    r.ddupit = das.ddupit;
    r.ticket = sessionTicket(das);
    // For ddupit 42 a "sPicture" upload is named img/spool/shots/42.jpg; other endpoints use the
    // player's current remote picture path.
    if (endpoint == "sPicture")
        r.picture = "img/spool/shots/" + das.ddupit.value_or("") + ".jpg";
    else
        r.picture = das.remote_picture;
    r.data = jpegBase64;
    LoadRemoteData(das.webAddress() + endpoint, "POST", dumpCompact(toWire(r)),
                   std::move(callback));
}

void GameWeb::SendAdCount(const ClientConfig& das, const std::string& type,
                          const std::string& network, WebCallback callback) {
    AdRequest r;
    r.ddupit = das.ddupit;
    // Read through the locked helpers, as is the player's name, because another thread may write
    // them.
    r.csrf = sessionTicket(das);
    r.player = playerName(das);
    r.type = type;
    r.country = das.country;
    r.device = das.device;
    r.network = network;
    LoadRemoteData(das.webAddress() + "pAdCount", "POST", dumpCompact(toWire(r)),
                   std::move(callback));
}

// --- the board -----------------------------------------------------------------------

playerProfileData GameWeb::boardRequestFor(const ClientConfig& das) {
    playerProfileData r;
    r.ddupit = das.ddupit;
    r.player = playerName(das);
    r.full_name = das.name;
    r.color = das.color;
    r.country = das.country;
    r.picture = das.remote_picture;
    return r;
}

// The callback runs only on success; a caller that must also learn of a failure needs
// LoadPBoardFor().
void GameWeb::LoadPBoardData(const ClientConfig& das, std::function<void()> callback) {
    LoadPBoardFor(das, "", [callback = std::move(callback)](bool ok) {
        if (ok && callback) callback();
    });
}

void GameWeb::LoadPBoardFor(const ClientConfig& das, const std::string& tid,
                            std::function<void(bool)> done) {
    // Emptied at once, so until a reply is accepted, and after a failure, the board reads as empty
    // instead of showing another table's players.
    pBoard = pBoardData{};
    // An id such as T-12 gives ?tid=T-12; one with a space or another sign is left out and the
    // request goes without an id. Underscores are accepted too.
    std::string query;
    // An id of letters, digits and hyphens only travels in the address.
    if (!tid.empty() &&
        tid.find_first_not_of("abcdefghijklmnopqrstuvwxyz"
                              "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_") == std::string::npos)
        query = "?tid=" + tid;
    LoadRemoteData(das.webAddress() + "pBoard" + query, "POST",
                   dumpCompact(toWire(boardRequestFor(das))),
                   [this, done = std::move(done)](bool net, bool http, const NullableString& error,
                                                  const NullableString& data) {
                       if (net || http || !data) {
                           engine::logDebug("LoadPBoardData error: " + error.value_or("no reply"));
                           if (done) done(false);
                           return;
                       }
                       auto parsed = parseObject(*data, impl_->options.maxReplyBytes);
                       // Read into a local board first, so a reply that turns out unreadable
                       // halfway leaves nothing in pBoard.
                       pBoardData board;
                       if (!parsed.value || !fromWire(*parsed.value, board)) {
                           engine::logDebug("LoadPBoardData error: unreadable board");
                           if (done) done(false);
                           return;
                       }
                       // Set before done() runs, which may read it. With two requests under way,
                       // the reply delivered last decides what stays here.
                       pBoard = std::move(board);
                       if (done) done(true);
                   });
}

// The result points into pBoard and becomes invalid when the next board request empties it, so it
// should not be kept.
const playerData* GameWeb::findBoardPlayer(const NullableString& ddupit) const {
    // Without this check, a null ddupit would equal that of a listed player who has none.
    if (!ddupit) return nullptr;
    for (const auto& [key, p] : pBoard.players)
        if (p.ddupit == ddupit) return &p;
    return nullptr;
}

}  // namespace domino
