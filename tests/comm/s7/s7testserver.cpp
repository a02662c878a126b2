// Snap7's own server as the tests' PLC, on 127.0.0.1 and a free port. It serves DB1 (4096
// bytes), DB2 (256), M, I and Q (256 each); the tests fill and inspect them over stdin:
//   SET <area> <offset> <hex>    -> OK          (area: DB1, DB2, M, I, Q)
//   GET <area> <offset> <count>  -> DATA <hex>
//   STOP / START                 -> OK          (stop listening and drop clients; listen again)
//   LOCK <area> / UNLOCK <area>  -> OK          (hold the area: client reads and writes of it
//                                                wait until it is unlocked)
// It prints "READY <port>" once listening and ends when its input closes.
#include <snap7.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Area
{
    const char *name;
    int code;
    int index;
    std::vector<unsigned char> bytes;
};

unsigned short freePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    unsigned short port = 0;
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len) == 0)
        port = ntohs(addr.sin_port);
    if (fd >= 0)
        ::close(fd);
    return port;
}

std::string hex(const unsigned char *bytes, size_t count)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (size_t i = 0; i < count; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

bool unhex(const std::string &text, std::vector<unsigned char> *out)
{
    if (text.size() % 2)
        return false;
    for (size_t i = 0; i < text.size(); i += 2) {
        unsigned value = 0;
        if (std::sscanf(text.c_str() + i, "%2x", &value) != 1)
            return false;
        out->push_back(static_cast<unsigned char>(value));
    }
    return true;
}

} // namespace

int main()
{
    std::vector<Area> areas = {{"DB1", srvAreaDB, 1, std::vector<unsigned char>(4096)},
                               {"DB2", srvAreaDB, 2, std::vector<unsigned char>(256)},
                               {"M", srvAreaMK, 0, std::vector<unsigned char>(256)},
                               {"I", srvAreaPE, 0, std::vector<unsigned char>(256)},
                               {"Q", srvAreaPA, 0, std::vector<unsigned char>(256)}};
    S7Object server = Srv_Create();
    for (Area &a : areas)
        Srv_RegisterArea(server, a.code, static_cast<word>(a.index), a.bytes.data(), int(a.bytes.size()));

    // Another program may take the port between the probe and the bind: try a few.
    unsigned short port = 0;
    for (int attempt = 0; attempt < 20 && port == 0; ++attempt) {
        unsigned short candidate = freePort();
        Srv_SetParam(server, p_u16_LocalPort, &candidate);
        if (candidate != 0 && Srv_StartTo(server, "127.0.0.1") == 0)
            port = candidate;
    }
    if (port == 0) {
        std::cout << "ERROR no port" << std::endl;
        return 1;
    }
    std::cout << "READY " << port << std::endl;

    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::string command, name;
        in >> command;
        if (command == "STOP") {
            Srv_Stop(server);
            std::cout << "OK" << std::endl;
            continue;
        }
        if (command == "START") {
            std::cout << (Srv_StartTo(server, "127.0.0.1") == 0 ? "OK" : "ERROR start") << std::endl;
            continue;
        }
        in >> name;
        Area *area = nullptr;
        for (Area &a : areas)
            if (name == a.name)
                area = &a;
        if (area && (command == "LOCK" || command == "UNLOCK")) {
            if (command == "LOCK")
                Srv_LockArea(server, area->code, static_cast<word>(area->index));
            else
                Srv_UnlockArea(server, area->code, static_cast<word>(area->index));
            std::cout << "OK" << std::endl;
            continue;
        }
        size_t offset = 0;
        in >> offset;
        if (!area || !in || offset > area->bytes.size()) {
            std::cout << "ERROR bad request" << std::endl;
            continue;
        }
        if (command == "SET") {
            std::string text;
            std::vector<unsigned char> bytes;
            in >> text;
            if (!unhex(text, &bytes) || offset + bytes.size() > area->bytes.size()) {
                std::cout << "ERROR bad data" << std::endl;
                continue;
            }
            Srv_LockArea(server, area->code, static_cast<word>(area->index));
            std::memcpy(area->bytes.data() + offset, bytes.data(), bytes.size());
            Srv_UnlockArea(server, area->code, static_cast<word>(area->index));
            std::cout << "OK" << std::endl;
        } else if (command == "GET") {
            size_t count = 0;
            in >> count;
            if (!in || offset + count > area->bytes.size()) {
                std::cout << "ERROR bad count" << std::endl;
                continue;
            }
            Srv_LockArea(server, area->code, static_cast<word>(area->index));
            const std::string text = hex(area->bytes.data() + offset, count);
            Srv_UnlockArea(server, area->code, static_cast<word>(area->index));
            std::cout << "DATA " << text << std::endl;
        } else {
            std::cout << "ERROR unknown command" << std::endl;
        }
    }
    Srv_Stop(server);
    Srv_Destroy(&server);
    return 0;
}
