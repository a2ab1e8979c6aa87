#include "logcat_options.h"

#include <cctype>
#include <getopt.h>
#include <string_view>

#include "screencapture/log/scrambler.h"

namespace vumo::logcat {
namespace {

std::optional<char> parse_level(std::string value) {
  for (char &c : value) {
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  struct name {
    const char *text;
    char letter;
  };
  static constexpr name kNames[] = {
      {"d", 'D'},    {"debug", 'D'},   {"i", 'I'}, {"info", 'I'},  {"notice", 'I'},
      {"w", 'W'},    {"warn", 'W'},    {"warning", 'W'},           {"e", 'E'},
      {"error", 'E'}, {"c", 'C'},      {"critical", 'C'},
  };
  for (const name &entry : kNames) {
    if (value == entry.text) {
      return entry.letter;
    }
  }
  return std::nullopt;
}

}  // namespace

const char *usage_text() {
  return "usage: vumo-logcat [options] PATH\n"
         "Prints the capture library's scrambled log as plain text: PATH is a log folder (its\n"
         "vumoscreencaplog3.txt, 2.txt and 1.txt are read, oldest first) or a single log file.\n"
         "\n"
         "  -f, --follow         keep printing lines as they are written, across rotations\n"
         "  -m, --module NAME    only lines logged by module NAME (e.g. CaptureSession)\n"
         "  -l, --level LEVEL    only lines at LEVEL or more severe: D(ebug), I(nfo),\n"
         "                       W(arning), E(rror), C(ritical)\n"
         "  -k, --key KEY        the scramble key, if the log was written by a build with\n"
         "                       another one\n"
         "  -h, --help           show this text\n";
}

parse_result parse_options(int argc, char **argv, logcat_options &options, std::string &error) {
  static const option kLongOptions[] = {
      {"follow", no_argument, nullptr, 'f'},      {"module", required_argument, nullptr, 'm'},
      {"level", required_argument, nullptr, 'l'}, {"key", required_argument, nullptr, 'k'},
      {"help", no_argument, nullptr, 'h'},        {nullptr, 0, nullptr, 0},
  };
  options.key = std::string(log::default_scramble_key());
  opterr = 0;
  optind = 1;
  for (;;) {
    const int choice = getopt_long(argc, argv, ":fm:l:k:h", kLongOptions, nullptr);
    if (choice == -1) {
      break;
    }
    switch (choice) {
      case 'f':
        options.follow = true;
        break;
      case 'm':
        options.module = optarg;
        break;
      case 'l':
        options.min_level = parse_level(optarg);
        if (!options.min_level) {
          error = std::string("unknown level '") + optarg + "'";
          return parse_result::usage_error;
        }
        break;
      case 'k':
        options.key = optarg;
        if (options.key.empty()) {
          error = "the key must not be empty";
          return parse_result::usage_error;
        }
        break;
      case 'h':
        return parse_result::help;
      case ':':
        error = std::string("option ") + argv[optind - 1] + " needs a value";
        return parse_result::usage_error;
      default:
        error = std::string("unknown option ") + argv[optind - 1];
        return parse_result::usage_error;
    }
  }
  if (argc - optind != 1) {
    error = argc == optind ? "no log folder given" : "only one log folder or file may be given";
    return parse_result::usage_error;
  }
  options.path = argv[optind];
  return parse_result::run;
}

}  // namespace vumo::logcat
