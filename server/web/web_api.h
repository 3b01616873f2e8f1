#pragma once
// The web API: registration and tickets ("wanato"), the board ("pBoard"),
// picture uploads ("pPicture", "sPicture") and downloads ("img/spool/..."),
// advertisement counts ("pAdCount"), invitation pages ("pInvitation"), and
// the operator's "healthz" and "metrics".
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "net/wire/web_records.h"
#include "server/net/http_types.h"
#include "server/store/store.h"

namespace dominod {

class Metrics;

// What the live tables add to the board: their seats, scores and watchers,
// and where each player is. The tables' own service implements it.
class LiveBoard {
  public:
    virtual ~LiveBoard() = default;
    // Grows whenever what fill() would write changes.
    virtual std::uint64_t generation() const = 0;
    // Called with the board built from the store (tables "open" and empty,
    // players offline); overwrites what the tables know better. Private
    // tables are not on this board, which everybody gets.
    virtual void fill(domino::pBoardData& board) = 0;
    // Whether the player of `ddupit` sits at a private table, whose members
    // get a board of their own with it.
    virtual bool seatedPrivately(const std::string& /*ddupit*/) const { return false; }
    // Adds the private tables the player of `ddupit` sits at.
    virtual void fillPrivate(domino::pBoardData& /*board*/, const std::string& /*ddupit*/) {}
    // Adds the private table `utidt` when it is filling: whoever holds its
    // invitation link may see what the link leads to. False when there is
    // no such table.
    virtual bool fillInvited(domino::pBoardData& /*board*/, const std::string& /*utidt*/) {
        return false;
    }
};

struct WebOptions {
    std::filesystem::path spool;  // pictures: spool/<ddupit>.jpg, spool/shots/<ddupit>.jpg
    bool guests_play = false;
    Seconds ticket_ttl = 24 * 3600;
    std::size_t max_picture_bytes = 2 * 1024 * 1024;  // the decoded JPEG
    int max_picture_side = 2048;
    std::int32_t ads_enabled = 0;
    std::string latest_client_version;  // "" : no client is told to update
    std::string public_url;  // base address for invitation links; "" : from the Host header
    // The game server's tickets, fresh in every message it sends, are
    // accepted here as well.
    const class TicketMint* game_tickets = nullptr;
    // Checks the "FB" and "GO" sign-in tokens; none: those sign-ins are
    // refused unless the device credential of a known identity comes along.
    class IdentityVerifier* identities = nullptr;
};

class WebApi final : public HttpHandler {
  public:
    WebApi(Store& store, Metrics& metrics, WebOptions options, LiveBoard* live = nullptr);

    std::size_t bodyLimit(std::string_view target) const override;
    HttpResponse handle(const HttpRequest& request) override;

    // Seconds since the epoch; tests move it to expire tickets.
    void setClock(std::function<Seconds()> clock) { clock_ = std::move(clock); }

  private:
    HttpResponse wanato(const HttpRequest& r);
    HttpResponse board(const HttpRequest& r, const std::string& query);
    HttpResponse picture(const HttpRequest& r, bool screenshot);
    HttpResponse adCount(const HttpRequest& r);
    HttpResponse image(const std::string& path);
    HttpResponse invitation(const HttpRequest& r, const std::string& query);
    HttpResponse signInProviders();
    HttpResponse health();
    HttpResponse metrics();

    // The player a ticket acts for, when it is valid and names `ddupit`.
    bool ticketActsFor(const domino::NullableString& ticket, const domino::NullableString& ddupit);
    std::string issueTicket(const std::string& ddupit);
    std::shared_ptr<const std::string> boardBody();

    Store& store_;
    Metrics& metrics_;
    WebOptions options_;
    LiveBoard* live_;
    std::function<Seconds()> clock_;

    std::mutex boardMutex_;
    std::shared_ptr<const std::string> boardBody_;
    std::uint64_t boardStoreGeneration_ = ~0ull, boardLiveGeneration_ = ~0ull;
};

// The board as the store holds it: every live table, every player.
domino::pBoardData boardFromStore(Store& store, Seconds now);

}  // namespace dominod
