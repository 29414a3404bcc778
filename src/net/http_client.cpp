/*
 * Sends one HTTP request by copying it into a transfer request and running perform_transfer with a
 * local receiver that stores the status and appends each body piece to a single response. Any
 * ending other than a completed transfer becomes an error text; a completed one returns the
 * response whatever its status.
 */
#include "net/http_client.hpp"

#include "net/http_transfer.hpp"

namespace dw {

namespace {

class BodyCollector final : public TransferReceiver {
public:
    explicit BodyCollector(HttpResponse& response) : response_(response) {}
    bool start(long status, std::optional<std::uint64_t>) override {
        response_.status = status;
        return true;
    }
    bool piece(std::string_view data) override {
        response_.body.append(data);
        return true;
    }

private:
    HttpResponse& response_;
};

}  // namespace

HttpClient::HttpClient() = default;

Expected<HttpResponse, std::string> HttpClient::send(const HttpRequest& request) const {
    TransferRequest transfer;
    transfer.method = request.method;
    transfer.url = request.url;
    transfer.headers = request.headers;
    transfer.body = request.body;
    // The request's timeout limits the whole exchange; connect_timeout and stall_timeout stay
    // zero, so connecting uses the library's default and there is no stall limit.
    transfer.total_timeout = request.timeout;
    transfer.abandon = request.abandon;
    HttpResponse response;
    BodyCollector collector(response);
    TransferResult result = perform_transfer(transfer, collector);
    if (result.end != TransferEnd::Completed) {
        return fail(result.error.empty() ? std::string("the request did not complete") : std::move(result.error));
    }
    return response;
}

}  // namespace dw
