// Another program connected to the server's database, as a counter of an
// older release is, for the tests of an upgrade:
//   kv_server_session "<libpq connection string>" <application name>
// It connects, says "held" and stays connected until it is ended.
#include <cstdio>
#include <libpq-fe.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: kv_server_session conninfo application-name\n");
        return 2;
    }
    const char* const keys[] = {"dbname", "application_name", nullptr};
    const char* const values[] = {argv[1], argv[2], nullptr};
    PGconn* connection = PQconnectdbParams(keys, values, 1);
    if (PQstatus(connection) != CONNECTION_OK) {
        std::fprintf(stderr, "%s", PQerrorMessage(connection));
        PQfinish(connection);
        return 1;
    }
    std::puts("held");
    std::fflush(stdout);
    for (;;)
        pause();
}
