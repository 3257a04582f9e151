#pragma once
// The collector's command line.
#include <string>
#include <vector>

#include "publish/broker_address.h"

namespace vx {

struct CollectOptions {
    std::string broker;
    BrokerAddress address;
    std::string database;  // a file, or a postgresql:// URL
    std::string databaseCredentialsFile;
    std::string shareGroup;  // empty: every message to this collector
    std::string caFile, certFile, keyFile, credentialsFile;
    std::string clientId;  // empty: made of the host name
    // The line's page: off while `http` is empty.
    std::string http;  // [ADDR:]PORT as given
    std::string httpAddress = "127.0.0.1";
    int httpPort = 0;
    std::string httpCert, httpKey, httpCredentialsFile, httpClientCa, alarmsFile;
    bool httpInsecure = false;
    bool quiet = false;
    bool help = false;
    bool version = false;
};

// Empty when the arguments after the program's name make a run, else the one-line reason.
std::string read_collect_options(const std::vector<std::string>& args, CollectOptions& options);
std::string collect_usage();
// Whether --database names a PostgreSQL server rather than a file.
bool is_postgres_url(const std::string& database);
// Whether the page's address reaches this machine only.
bool is_loopback_address(const std::string& address);

}  // namespace vx
