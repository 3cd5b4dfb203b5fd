#pragma once

#include <string>

// Where scripts/bench started the database cluster and the courier simulator.
struct BenchEnv
{
    std::string pgHost;
    int pgPort = 5432;
    std::string pgPassword;
    std::string businessDb;
    std::string referenceDb;
    std::string emptyReferenceDb; // the same schema, no localities
    std::string simUrl; // "https://127.0.0.1:PORT"
    std::string simCa; // the simulator's certificate authority

    // Throws std::runtime_error naming a missing variable.
    static BenchEnv fromEnvironment();

    // The same server, user and SSL mode as the program's own connections.
    std::string conninfo(const std::string& database, const char* sslMode = "require") const;
};
