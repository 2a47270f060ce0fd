/* floor ADDRESS DATABASE USER PASSWORD HOST PORT TARGET SHOP~BARCODE~QUANTITY
 *
 * The least a program can do to record one stock movement: the round trips
 * corvale makes and nothing else. It connects with a password, makes the four
 * look-ups (shop, base barcode, article, size type), then in one transaction
 * takes the advisory lock of shop and barcode, checks for the availability
 * row and updates or inserts it, commits, looks up the colour variant and,
 * when the variant is marked, posts the five form fields to HOST:PORT TARGET
 * on a raw socket with the bytes corvale sends, repeating an unconfirmed post
 * up to three times. No settings file, no log, no checks beyond the reply.
 *
 * The same source builds for Linux and, with MinGW-w64 against libpq.dll, for
 * Windows (bench/run --windows); the few socket calls that differ are below.
 *
 * Exit status: 0 recorded (and confirmed when posted), 1 a database or
 * socket failure, 2 usage, 3 the post stayed unconfirmed. */
#define _GNU_SOURCE
#include <libpq-fe.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>

typedef SOCKET Socket;
typedef int Sent;
#define kNoSocket INVALID_SOCKET
/* No program is started that could inherit the socket, and a peer that has
 * closed raises no signal on Windows: neither Linux flag is needed there. */
#define kStreamType SOCK_STREAM
#define kSendFlags 0
#define CloseSocket closesocket

/* libpq starts Winsock for its own connection and stops it again in
 * PQfinish, which comes before the post: the floor keeps its own start. */
static int StartSockets(void) {
  WSADATA data;
  return WSAStartup(MAKEWORD(2, 2), &data) == 0;
}

static void SocketFailed(const char* what) {
  fprintf(stderr, "floor: %s: Winsock error %d\n", what, WSAGetLastError());
}
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

typedef int Socket;
typedef ssize_t Sent;
#define kNoSocket (-1)
#define kStreamType (SOCK_STREAM | SOCK_CLOEXEC)
#define kSendFlags MSG_NOSIGNAL
#define CloseSocket close

static int StartSockets(void) { return 1; }

static void SocketFailed(const char* what) { perror(what); }
#endif

enum { kMaxRetry = 3, kBpcharOid = 1042 };

static PGconn* conn;

/* Ends the run on a failed statement; the server rolls back an open
 * transaction when the connection goes. */
static PGresult* Run(const char* sql, int n, const char* const* params) {
  PGresult* r = PQexecParams(conn, sql, n, NULL, params, NULL, NULL, 0);
  ExecStatusType s = PQresultStatus(r);
  if (s != PGRES_TUPLES_OK && s != PGRES_COMMAND_OK) {
    fprintf(stderr, "floor: %s", PQerrorMessage(conn));
    PQclear(r);
    PQfinish(conn);
    exit(1);
  }
  return r;
}

/* Copies field `col` of the first row into `out` (size 64), char(n) values
 * without the blanks that pad them; "" when there is no row or it is NULL. */
static void Value(const PGresult* r, int col, char* out) {
  out[0] = '\0';
  if (PQntuples(r) < 1 || col < 0 || col >= PQnfields(r) || PQgetisnull(r, 0, col)) return;
  snprintf(out, 64, "%s", PQgetvalue(r, 0, col));
  if (PQftype(r, col) != kBpcharOid) return;
  size_t n = strlen(out);
  while (n > 0 && out[n - 1] == ' ') out[--n] = '\0';
}

static int Post(const char* host, int port, const char* request, size_t length) {
  Socket fd = socket(AF_INET, kStreamType, 0);
  if (fd == kNoSocket) return -1;
  struct sockaddr_in addr = {.sin_family = AF_INET, .sin_port = htons((unsigned short)port)};
  if (inet_pton(AF_INET, host, &addr.sin_addr) != 1 ||
      connect(fd, (struct sockaddr*)&addr, sizeof addr) != 0) {
    CloseSocket(fd);
    return -1;
  }
  for (size_t sent = 0; sent < length;) {
    Sent n = send(fd, request + sent, length - sent, kSendFlags);
    if (n <= 0) {
      CloseSocket(fd);
      return -1;
    }
    sent += (size_t)n;
  }
  /* The service closes after its reply: read to the end. */
  char reply[4096];
  size_t have = 0;
  for (;;) {
    Sent n = recv(fd, reply + have, sizeof reply - 1 - have, 0);
    if (n <= 0) break;
    have += (size_t)n;
    if (have == sizeof reply - 1) break;
  }
  CloseSocket(fd);
  reply[have] = '\0';
  const char* code = strstr(reply, "reqCode");
  return code != NULL && strncmp(code + 10, "200", 3) == 0;
}

int main(int argc, char** argv) {
  if (argc != 9) {
    fprintf(stderr,
            "usage: floor ADDRESS DATABASE USER PASSWORD HOST PORT TARGET SHOP~BARCODE~QUANTITY\n");
    return 2;
  }
  char movement[256];
  snprintf(movement, sizeof movement, "%s", argv[8]);
  char* save = NULL;
  const char* shop = strtok_r(movement, "~", &save);
  const char* barcode = strtok_r(NULL, "~", &save);
  const char* qty = strtok_r(NULL, "~", &save);
  if (shop == NULL || barcode == NULL || qty == NULL || strlen(barcode) < 12) {
    fprintf(stderr, "floor: movement must be SHOP~BARCODE~QUANTITY\n");
    return 2;
  }
  char base[13], pos[3];
  snprintf(base, sizeof base, "%.10s01", barcode);
  snprintf(pos, sizeof pos, "%.2s", barcode + 10);

  const char* keys[] = {"host",     "hostaddr", "port",       "dbname",          "user",
                        "password", "sslmode",  "gssencmode", "client_encoding", NULL};
  const char* values[] = {argv[1], argv[1],   "5432",    argv[2], argv[3],
                          argv[4], "disable", "disable", "UTF8",  NULL};
  if (!StartSockets()) {
    SocketFailed("floor: sockets");
    return 1;
  }
  conn = PQconnectdbParams(keys, values, 0);
  if (PQstatus(conn) != CONNECTION_OK) {
    fprintf(stderr, "floor: %s", PQerrorMessage(conn));
    return 1;
  }

  char area[64], articolo[64], cpf[64], colore[64], tipo[64], taglia[64];
  PGresult* r = Run("select * from tabneg where codicenegozio = $1", 1, (const char*[]){shop});
  Value(r, PQfnumber(r, "areageografica"), area);
  PQclear(r);

  r =
      Run("select articolo,cpf,colore,taglia from tabbarcode where barcode = $1 "
          "order by barcode limit 1",
          1, (const char*[]){base});
  Value(r, 0, articolo);
  Value(r, 1, cpf);
  Value(r, 2, colore);
  Value(r, 3, tipo);
  PQclear(r);

  r = Run("select codicearticolo,codicetipotgl from tabart where trim(codicearticolo) = $1", 1,
          (const char*[]){articolo});
  if (PQntuples(r) > 0) {
    Value(r, 0, articolo);
    Value(r, 1, tipo);
  }
  PQclear(r);
  if (tipo[0] == '\0') {
    PQfinish(conn);
    return 0;
  }

  r =
      Run("select tgl01,tgl02,tgl03,tgl04,tgl05,tgl06,tgl07,tgl08,tgl09,tgl10,"
          "tgl11,tgl12,tgl13,tgl14,tgl15,tgl15,tgl16,tgl17,tgl18,tgl19,"
          "tgl20,tgl21,tgl22,tgl23,tgl24 from tabtipotgl where trim(codicetipotgl) = $1",
          1, (const char*[]){tipo});
  Value(r, atoi(pos), taglia);
  PQclear(r);

  PQclear(Run("begin", 0, NULL));
  PQclear(Run("select pg_advisory_xact_lock(hashtext($1), hashtext($2))", 2,
              (const char*[]){shop, barcode}));
  r = Run("select * from tabdisponibile where barcode = $1 and codicenegozio = $2", 2,
          (const char*[]){barcode, shop});
  int found = PQntuples(r) > 0;
  PQclear(r);
  if (found)
    PQclear(
        Run("update tabdisponibile set qta = qta + $1::numeric where barcode = $2 and "
            "codicenegozio = $3",
            3, (const char*[]){qty, barcode, shop}));
  else
    PQclear(
        Run("insert into tabdisponibile (codicenegozio,barcode,cpf,articolo,colore,varfor,"
            "taglia,postgl,qta) values ($1,$2,$3,$4,$5,$6,$7,$8,$9::numeric)",
            9, (const char*[]){shop, barcode, cpf, articolo, colore, colore, taglia, pos, qty}));
  PQclear(Run("commit", 0, NULL));

  r = Run("select * from tabvarcpf where trim(cpf) = $1 and trim(varfor) = $2", 2,
          (const char*[]){cpf, colore});
  int marked = 0;
  if (PQntuples(r) > 0) {
    const char* names[] = {"raggcolita", "raggcoling", "verocolita", "verocoling"};
    for (int i = 0; i < 4 && !marked; ++i) {
      /* A blank counts in a varchar column, never in a char one. */
      char v[64];
      Value(r, PQfnumber(r, names[i]), v);
      marked = v[0] != '\0';
    }
  }
  PQclear(r);
  PQfinish(conn);
  if (!marked) return 0;

  char body[512];
  int bodyLength = snprintf(body, sizeof body,
                            "warehouse_reference=%s&product_reference=%s&color_reference=%s&"
                            "size=%s&quantity=%s",
                            area[0] != '\0' ? area : shop, cpf, colore, pos, qty);
  char request[1024];
  int length =
      snprintf(request, sizeof request,
               "POST %s HTTP/1.0\r\n"
               "Connection: keep-alive\r\n"
               "Content-Type: application/x-www-form-urlencoded\r\n"
               "Content-Length: %d\r\n"
               "Host: %s:%s\r\n"
               "Accept: text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8\r\n"
               "Accept-Encoding: identity\r\n"
               "User-Agent: Mozilla/3.0 (compatible; Indy Library)\r\n"
               "\r\n%s",
               argv[7], bodyLength, argv[5], argv[6], body);
  for (int attempt = 0; attempt <= kMaxRetry; ++attempt) {
    int confirmed = Post(argv[5], atoi(argv[6]), request, (size_t)length);
    if (confirmed < 0) {
      SocketFailed("floor: post");
      return 1;
    }
    if (confirmed) return 0;
  }
  fprintf(stderr, "floor: the post was not confirmed\n");
  return 3;
}
