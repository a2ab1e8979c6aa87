"""One adapter per benchmark: reads the figures the benchmark prints and gives the table's rows.

A row is (figure, anchor, ratio, goal text, goal test or None). The goal tests take the ratio."""
import re


def at_most(limit):
    return (f"<= {limit:g}", lambda r: r <= limit)


def at_least(limit):
    return (f">= {limit:g}", lambda r: r >= limit)


NO_GOAL = ("reported", None)


def row(figure, anchor, ratio, goal):
    return (figure, anchor, ratio, goal[0], goal[1])


def table_rows(text):
    """The rows a benchmark prints as "row | figure | anchor | ratio | <= goal" ("-" without a goal)."""
    rows = []
    for m in re.finditer(r"^row \| (.+?) \| (.+?) \| ([\d.]+) \| (?:<= ([\d.]+)|-)\s*$", text, re.M):
        goal = at_most(float(m.group(4))) if m.group(4) else NO_GOAL
        rows.append(row(m.group(1), m.group(2), float(m.group(3)), goal))
    return rows


def capture_wayland(text):
    rows = []
    for m in re.finditer(r"^median: vumo-capture [\d.]+ ms, gst-launch (.+?) [\d.]+ ms.*?ratio ([\d.]+)(?: \(goal <= ([\d.]+)\))?",
                         text, re.M):
        goal = at_most(float(m.group(3))) if m.group(3) else NO_GOAL
        rows.append(row("Wayland 720p capture CPU per frame, 30 fps", m.group(1), float(m.group(2)), goal))
    return rows


PLATFORM_RATIOS = {
    ("OurBilinearScale", "SwscaleBilinearScale"): ("bilinear scale 1080p to 720p", "libswscale bilinear", at_most(1.0)),
    ("OurBilinearScale", "RawPixmanBilinearScale"): ("bilinear scale 1080p to 720p", "raw pixman", NO_GOAL),
    ("CropAndResize/To1280x720", "SwscaleArea/RgbTo1280x720"): ("high-quality crop and resize to 720p", "libswscale area", at_most(1.0)),
    ("CropAndResize/To320x180", "SwscaleArea/RgbTo320x180"): ("high-quality crop and resize to 320x180", "libswscale area", at_most(1.0)),
    ("OurHighQualityScale/To1280x720", "SwscaleArea/BgraTo1280x720"): ("high-quality scale to 720p", "libswscale area", at_most(1.0)),
    ("OurHighQualityScale/To320x180", "SwscaleArea/BgraTo320x180"): ("high-quality scale to 320x180", "libswscale area", at_most(1.0)),
    ("CursorOverFrame", "FrameCopy"): ("32x32 cursor drawn into a frame", "memcpy of a frame", NO_GOAL),
    ("OpaqueCopyOfPaddedFrame", "FrameCopy"): ("opaque copy of a padded frame", "memcpy of a frame", NO_GOAL),
    ("DisplayGrabOnXvfb", "ServerCopyOnXvfb"): ("1080p SHM grab of the display", "X server copy alone", NO_GOAL),
    ("AreaGrabOnXvfb", "ServerCopyOnXvfb"): ("1080p SHM grab of an area", "X server copy alone", NO_GOAL),
}


def capture_platform(text):
    rows = []
    for m in re.finditer(r"^(\S+)\s+/\s+(\S+)\s+=\s+([\d.]+)\s*$", text, re.M):
        figure, anchor, goal = PLATFORM_RATIOS.get((m.group(1), m.group(2)),
                                                   (m.group(1), m.group(2), NO_GOAL))
        rows.append(row(figure, anchor, float(m.group(3)), goal))
    grabs = re.findall(r"^DisplayGrabOnXvfb\S*?(_median)?\s+([\d.]+) ms", text, re.M)
    median = [ms for tag, ms in grabs if tag] or [ms for _, ms in grabs]
    if median:
        rows.append(row("1080p SHM grab time of the display", "2 ms", float(median[0]) / 2, at_most(0.5)))
    return rows


def capture_log(text):
    worst = {}
    for m in re.finditer(r"^(\d+)\s+(\d+)\s+ratio capture/plain\s+([\d.]+)\s+([\d.]+)\s+([\d.]+)", text, re.M):
        threads = m.group(1)
        written, p50 = float(m.group(3)), float(m.group(5))
        low, high = worst.get(threads, (written, p50))
        worst[threads] = (min(low, written), max(high, p50))
    rows = []
    for threads, (written, p50) in worst.items():
        who = f"{threads} thread{'s' if threads != '1' else ''}"
        rows.append(row(f"log lines written per s, {who}, worst size", "plain spdlog", written, at_least(0.9)))
        rows.append(row(f"log caller p50 latency, {who}, worst size", "plain spdlog", p50, at_most(1.5)))
    return rows


def download(text):
    return [row(f"download of {m.group(1)} MiB", "curl -o", float(m.group(2)), at_most(1.1))
            for m in re.finditer(r"^(\d+) MiB, median of .* ratio ([\d.]+)", text, re.M)]


def md5(text):
    return [row(f"MD5 of {m.group(1)} MiB", "md5sum", float(m.group(2)), at_most(1.1))
            for m in re.finditer(r"^MD5 of (\d+) MiB, .* ratio ([\d.]+)", text, re.M)]


def increment(text):
    return [row(f"incremental install, {m.group(1)} files, {m.group(2)} MiB", "unzip -q + cp -a",
                float(m.group(3)), at_most(1.2))
            for m in re.finditer(r"^incremental install of (\d+) files, (\d+) MiB.* ratio ([\d.]+)", text, re.M)]


def updater_startup(text):
    rows = [row("updater start-up to its first mapped window", "bare Qt 5 window, Qt's defaults", float(m.group(1)),
                at_most(1.2)) for m in re.finditer(r"^ratio: ([\d.]+)x", text, re.M)]
    rows += [row("the same, like for like", "window with GL off and the same widgets", float(m.group(1)), NO_GOAL)
             for m in re.finditer(r"^like-for-like ratio: ([\d.]+)x", text, re.M)]
    rows += [row(f"the same, like for like, anchor + the {m.group(1)} ms preference wait",
                 "window with GL off and the same widgets", float(m.group(2)), at_most(1.2))
             for m in re.finditer(r"^like-for-like ratio with the (\d+) ms preference wait: ([\d.]+)x", text, re.M)]
    return rows


def thumbnails(text):
    rows = []
    m = re.search(r"^ListWithPictures / \(.*\) = ([\d.]+)", text, re.M)
    if m:
        rows.append(row("listing 20 windows with pictures", "sum of its parts alone", float(m.group(1)), at_most(1.2)))
    m = re.search(r"^ThumbnailScale / \(RawPixmanScale\) = ([\d.]+)", text, re.M)
    if m:
        rows.append(row("thumbnail scale", "raw pixman, same filter", float(m.group(1)), at_most(1.1)))
    return rows


def window_tracking(text):
    return [row(f"status checks of {m.group(1)} tracked window{'s' if m.group(1) != '1' else ''}",
                "one 60 fps frame", float(m.group(2)) / 100, at_most(0.05) if m.group(1) == "8" else NO_GOAL)
            for m in re.finditer(r"^status checks?, (\d+) tracked windows?\s.*?([\d.]+) % of a 60 fps frame", text, re.M)]


def setter_flood(text):
    rows = []
    m = re.search(r"^memory of the long flood / the short one: ([\d.]+)", text, re.M)
    if m:
        rows.append(row("memory under a setter flood from 8 threads", "a flood a fifth as long", float(m.group(1)),
                        at_most(1.25)))
    m = re.search(r"^request after the flood took effect in [\d.]+ ms, ([\d.]+) of a 15 fps frame interval", text, re.M)
    if m:
        rows.append(row("latency of the request after a setter flood", "one 15 fps frame", float(m.group(1)),
                        at_most(1)))
    return rows


# name: (adapter, what the benchmark measures, shown when it gives no figure)
ADAPTERS = {
    "capture_fps": (table_rows, "screen capture CPU per frame"),
    "window_capture_fps": (table_rows, "window capture CPU per frame"),
    "capture_platform": (capture_platform, "scaling, cursor and grabs"),
    "capture_log": (capture_log, "capture log throughput"),
    "download": (download, "package download"),
    "md5": (md5, "package MD5"),
    "increment": (increment, "incremental install"),
    "updater_startup": (updater_startup, "updater start-up"),
    "thumbnails": (thumbnails, "window thumbnails"),
    "window_tracking": (window_tracking, "window tracking"),
    "setter_flood": (setter_flood, "setter flood"),
    "capture_wayland": (capture_wayland, "Wayland capture CPU per frame"),
}
