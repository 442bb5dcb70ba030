/* Test-only: a program run with this library preloaded (LD_PRELOAD) cannot reach outside the
 * machine. Every name it looks up that is not this machine's ("localhost", its own host name, a
 * loopback address) fails as an unknown name, and every connection it opens to an address
 * outside the loopback network is refused; each attempt is written, one line, to the file NETGUARD_LOG names
 * ("lookup <name>" or "connect <address>:<port>"), so a test fails on any request that would
 * have left the machine. The library is plain C without the sanitizers, so that it loads into
 * every process of a program (the web engine's own included). */
#define _GNU_SOURCE
#include <arpa/inet.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

static void note(const char* what, const char* detail) {
  const char* path = getenv("NETGUARD_LOG");
  if (path == NULL || *path == '\0') return;
  char line[600];
  const int n = snprintf(line, sizeof line, "%s %s pid %d\n", what, detail, (int)getpid());
  if (n <= 0) return;
  const int fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return;
  ssize_t written = write(fd, line, (size_t)(n < (int)sizeof line ? n : (int)sizeof line - 1));
  (void)written;
  close(fd);
}

static int local_name(const char* name) {
  if (name == NULL) return 1; /* a service lookup without a host */
  if (strcasecmp(name, "localhost") == 0 || strcasecmp(name, "localhost.localdomain") == 0 ||
      strcasecmp(name, "ip6-localhost") == 0) {
    return 1;
  }
  char self[256] = "";
  if (gethostname(self, sizeof self - 1) == 0 && self[0] != '\0' && strcasecmp(name, self) == 0) return 1;
  struct in_addr v4;
  if (inet_pton(AF_INET, name, &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  struct in6_addr v6;
  if (inet_pton(AF_INET6, name, &v6) == 1) return IN6_IS_ADDR_LOOPBACK(&v6);
  return 0;
}

int getaddrinfo(const char* node, const char* service, const struct addrinfo* hints, struct addrinfo** res) {
  static int (*real)(const char*, const char*, const struct addrinfo*, struct addrinfo**) = NULL;
  if (!local_name(node)) {
    note("lookup", node);
    return EAI_NONAME;
  }
  if (real == NULL) real = (int (*)(const char*, const char*, const struct addrinfo*, struct addrinfo**))dlsym(RTLD_NEXT, "getaddrinfo");
  return real(node, service, hints, res);
}

struct hostent* gethostbyname(const char* name) {
  static struct hostent* (*real)(const char*) = NULL;
  if (!local_name(name)) {
    note("lookup", name);
    h_errno = HOST_NOT_FOUND;
    return NULL;
  }
  if (real == NULL) real = (struct hostent * (*)(const char*)) dlsym(RTLD_NEXT, "gethostbyname");
  return real(name);
}

int gethostbyname_r(const char* name, struct hostent* ret, char* buf, size_t buflen, struct hostent** result,
                    int* h_errnop) {
  static int (*real)(const char*, struct hostent*, char*, size_t, struct hostent**, int*) = NULL;
  if (!local_name(name)) {
    note("lookup", name);
    *result = NULL;
    *h_errnop = HOST_NOT_FOUND;
    return 0;
  }
  if (real == NULL) real = (int (*)(const char*, struct hostent*, char*, size_t, struct hostent**, int*))dlsym(RTLD_NEXT, "gethostbyname_r");
  return real(name, ret, buf, buflen, result, h_errnop);
}

int connect(int fd, const struct sockaddr* addr, socklen_t len) {
  static int (*real)(int, const struct sockaddr*, socklen_t) = NULL;
  if (real == NULL) real = (int (*)(int, const struct sockaddr*, socklen_t))dlsym(RTLD_NEXT, "connect");
  char text[INET6_ADDRSTRLEN + 16];
  if (addr != NULL && addr->sa_family == AF_INET && len >= (socklen_t)sizeof(struct sockaddr_in)) {
    const struct sockaddr_in* in = (const struct sockaddr_in*)addr;
    if ((ntohl(in->sin_addr.s_addr) >> 24) != 127) {
      char ip[INET_ADDRSTRLEN] = "";
      inet_ntop(AF_INET, &in->sin_addr, ip, sizeof ip);
      snprintf(text, sizeof text, "%s:%u", ip, (unsigned)ntohs(in->sin_port));
      note("connect", text);
      errno = ECONNREFUSED;
      return -1;
    }
  } else if (addr != NULL && addr->sa_family == AF_INET6 && len >= (socklen_t)sizeof(struct sockaddr_in6)) {
    const struct sockaddr_in6* in6 = (const struct sockaddr_in6*)addr;
    const int mapped_loopback = IN6_IS_ADDR_V4MAPPED(&in6->sin6_addr) && in6->sin6_addr.s6_addr[12] == 127;
    if (!IN6_IS_ADDR_LOOPBACK(&in6->sin6_addr) && !mapped_loopback) {
      char ip[INET6_ADDRSTRLEN] = "";
      inet_ntop(AF_INET6, &in6->sin6_addr, ip, sizeof ip);
      snprintf(text, sizeof text, "[%s]:%u", ip, (unsigned)ntohs(in6->sin6_port));
      note("connect", text);
      errno = ECONNREFUSED;
      return -1;
    }
  }
  return real(fd, addr, len);
}
