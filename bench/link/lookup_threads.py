#!/usr/bin/python3
# The Python peer of idq_link_bench: the numbers of a file (one a line) looked up on THREADS
# threads, each keeping one HTTPS connection (http.client) for its share of them, with the
# request idcard-lookup makes: the address and code from the same settings file, the same
# CA bundle (CURL_CA_BUNDLE) in one ssl context for all threads.
#
#   lookup_threads.py THREADS NUMBERS
#
# Exits 0 when every answer was 200 and read whole, 1 otherwise, with one line on stderr.
import configparser
import http.client
import os
import ssl
import sys
import threading
import urllib.parse


def settings():
    parser = configparser.ConfigParser(interpolation=None)
    parser.optionxform = str
    home = os.environ["XDG_CONFIG_HOME"]
    parser.read(os.path.join(home, "idcard-query", "settings.ini"), encoding="utf-8")
    return parser["service"]["baseAddress"], parser["service"]["appCode"]


def main():
    threads = int(sys.argv[1])
    with open(sys.argv[2], encoding="ascii") as lines:
        numbers = [line.strip() for line in lines if line.strip()]
    address, code = settings()
    base = urllib.parse.urlsplit(address)
    context = ssl.create_default_context(cafile=os.environ["CURL_CA_BUNDLE"])
    headers = {"Authorization": "APPCODE " + code}
    failures = []

    def work(share):
        connection = http.client.HTTPSConnection(base.hostname, base.port, context=context)
        try:
            for number in share:
                connection.request("GET", base.path + "/IDcard?cardno=" + number, headers=headers)
                answer = connection.getresponse()
                answer.read()
                if answer.status != 200:
                    failures.append("HTTP %d" % answer.status)
                    return
        except (OSError, http.client.HTTPException) as error:
            failures.append(type(error).__name__)
        finally:
            connection.close()

    workers = [threading.Thread(target=work, args=(numbers[i::threads],)) for i in range(threads)]
    for worker in workers:
        worker.start()
    for worker in workers:
        worker.join()
    if failures:
        print("lookup_threads.py: %d threads failed, the first: %s" % (len(failures), failures[0]),
              file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
