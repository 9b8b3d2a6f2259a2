// A second program for the tests: holds a lock on a database file through a connection of its
// own, in a process of its own, as another program on the user's machine would.
// Usage: kivaro-lock-holder <database file> <read|immediate|exclusive> [milliseconds]
// Prints "locked" once the lock is held; lets go after the given time, or else when its standard
// input ends.
#include <SQLiteCpp/Database.h>

#include <chrono>
#include <iostream>
#include <string>
#include <thread>

int main(int argc, char* argv[]) {
    if (argc < 3) {
        std::cerr << "usage: kivaro-lock-holder <database> <read|immediate|exclusive> [ms]\n";
        return 2;
    }
    try {
        SQLite::Database db(argv[1], SQLite::OPEN_READWRITE);
        const std::string kind = argv[2];
        if (kind == "read") {
            // A read inside a transaction keeps the shared lock until the transaction ends.
            db.exec("begin");
            db.execAndGet("select count(*) from sqlite_master");
        } else {
            db.exec("begin " + kind);
        }
        std::cout << "locked" << std::endl;
        if (argc > 3) {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(argv[3])));
        } else {
            for (std::string line; std::getline(std::cin, line);) {
            }
        }
        db.exec("rollback");
    } catch (const std::exception& e) {
        std::cerr << e.what() << '\n';
        return 1;
    }
    return 0;
}
