#!/usr/bin/env python3
"""Writes the OpenAPI 3.1 document of webcgi's request codes from its catalogue.

    openapi.py CATALOGUE.json OUTPUT.json     (- for standard input or output)
    openapi.py --webcgi PROGRAM OUTPUT.json    (runs PROGRAM --catalogue: what the build does)

Every row of the catalogue becomes one path, /cgi-bin/webcgi<code>, with a GET (the request text
is the query) and a POST (the request text is the body). What the row's intake takes becomes the
POST body (JSON members with their types, ranges and the required ones; a number; a text; a
multipart upload) and the GET query; the row's answer form and its error answers become the
responses; the right becomes the security requirement (the session cookie) and a line of the
description. The page at / reads this document, so the x- fields carry what the page shows
beside the schemas: the module is the tag, and x-right, x-intake, x-answer and x-handler are the
row's own words.

Standard library only: it runs at build time wherever python3 is.
"""
import json
import os
import re
import subprocess
import sys

CGI_SCRIPT = "/cgi-bin/webcgi"
QUERY_LIMIT = 255   # characters of QUERY_STRING a GET keeps
BODY_LIMIT = 30719  # characters of a POST body (at most 128 lines)
INT32_MIN, INT32_MAX = -2**31, 2**31 - 1

# What a code's right asks of the session. The ten account rights are the remote rights of the
# user record; an unknown right (a new one) is named as it is.
ACCOUNT_RIGHTS = {
    "live-view": "remoteLiveView", "playback": "remotePlayback", "retrieve": "remoteRetrieve",
    "smart-analysis": "remoteSmartAnalysis", "event": "remoteEvent", "camera": "remoteCamera",
    "storage": "remoteStorage", "settings": "remoteSettings", "status": "remoteStatus",
    "shutdown": "remoteShutdown",
}


def right_text(right):
    if right == "public":
        return "public: runs without a session"
    if right == "signed-in":
        return "signed-in: any live session"
    if right == "admin":
        return "admin: a session of an administrator account (user type 0)"
    if right in ACCOUNT_RIGHTS:
        return f"{right}: a session whose account holds the right {ACCOUNT_RIGHTS[right]}"
    return f"{right}: a session whose account holds this right"


ERROR_BODIES = {"text": "CGI ERROR", "json": '{status:"CGI ERROR"}'}
ERROR_TYPES = {"text": "text/plain", "json": "application/json"}


def error_text(form):
    if form == "json":
        return 'the JSON-typed body {status:"CGI ERROR"} (its key unquoted: not strict JSON)'
    return "the text CGI ERROR"


MEMBER_TYPES = {"text": "string", "array": "array", "object": "object"}


def member_schema(member):
    kind = member["type"]
    if kind in ("int", "double"):
        schema = {"type": "integer" if kind == "int" else "number"}
        low, high = member.get("min", INT32_MIN), member.get("max", INT32_MAX)
        if kind == "int" and low == INT32_MIN and high == INT32_MAX:
            schema["format"] = "int32"
            return schema
        schema["minimum"] = low
        # A double's max of INT32_MAX sets no upper bound; an int's is the int32 bound.
        if high != INT32_MAX or kind == "int":
            schema["maximum"] = high
        return schema
    if kind in MEMBER_TYPES:
        return {"type": MEMBER_TYPES[kind]}
    return {"description": f"a member of the kind {kind}"}  # a kind this tool does not know yet


def member_example(member):
    kind = member["type"]
    if kind in ("int", "double"):
        low, high = member.get("min", INT32_MIN), member.get("max", INT32_MAX)
        return 0 if low <= 0 <= high else low
    return {"text": "", "array": [], "object": {}}.get(kind)


def json_body_schema(members):
    schema = {"type": "object", "properties": {m["key"]: member_schema(m) for m in members}}
    required = [m["key"] for m in members if m["required"]]
    if required:
        schema["required"] = required
    return schema


def json_example(members, every_member=False):
    return {m["key"]: member_example(m) for m in members if every_member or m["required"]}


def query_of(text):
    """The GET query that carries a request text: each double quote written %22."""
    return text.replace('"', "%22")


UPLOAD_INTAKES = {
    "upload": ("the file part \"file\" moved to /tmp/<its base name>; the request text is that path, "
               "then \" & \" and the text after \"param:\" in the query, when the query holds one", True),
    "upload-temp": ("the file part \"file\" kept in its temporary file; the request text is that file's "
                    "path, \" & \" and the query; the file is removed when the request ends", True),
    "upload-raw": ("the parts are read and removed when the request ends; the request text is the word "
                   "temp, \" & \" and the query", False),
    "upload-stream": ("the body is not parsed by the intake: the handler reads it itself; the request "
                      "text is the word temp, \" & \" and the query", False),
}


def post_body(row):
    """The POST requestBody of a row, or None when the body is not read."""
    intake = row["intake"]
    if intake == "json":
        return {
            "required": True,
            "description": f"A JSON document, at most {BODY_LIMIT} characters; the members below "
                           "are what the code reads of it.",
            "content": {"application/json": {
                "schema": json_body_schema(row["members"]),
                "examples": {
                    "required": {"summary": "the required members",
                                 "value": json_example(row["members"])},
                    "every": {"summary": "every member", "value": json_example(row["members"], True)},
                }}},
        }
    if intake == "number":
        return {
            "required": True,
            "description": "One decimal number (a channel, a port ...), read as atoi reads it.",
            "content": {"application/json": {"schema": {"type": "integer"}, "example": 0}},
        }
    if intake == "text":
        return {
            "required": True,
            "description": f"A free text, handed on undecoded, at most {BODY_LIMIT} characters.",
            "content": {"application/x-www-form-urlencoded": {"schema": {"type": "string"}}},
        }
    if intake in UPLOAD_INTAKES:
        what, file_required = UPLOAD_INTAKES[intake]
        schema = {"type": "object",
                  "properties": {"file": {"type": "string", "contentMediaType": "application/octet-stream",
                                          "description": "the uploaded file, with its client file name "
                                                         "(at most 127 characters)"}}}
        if file_required:
            schema["required"] = ["file"]
        return {
            "required": True,
            "description": f"A multipart/form-data upload: {what}.",
            "content": {"multipart/form-data": {"schema": schema}},
        }
    return None


def request_text(row, method):
    """How the handler's request text comes from a GET query or a POST body, in words."""
    intake = row["intake"]
    if method == "get":
        if intake == "none":
            return "The query is not read."
        if intake in UPLOAD_INTAKES:
            return ("An upload takes its file only by POST; a GET hands the handler the bare query "
                    f"(at most {QUERY_LIMIT} characters).")
        what = {"json": "the JSON document of the POST body", "number": "the number",
                "text": "the text"}.get(intake, "the request text")
        return (f"The query is {what}, at most {QUERY_LIMIT} characters; %22 is the only escape decoded "
                "(into a double quote): every other escape and + reach the handler as sent.")
    if intake == "none":
        return ("The body is not read (a POST is served with the content type application/json or "
                "application/x-www-form-urlencoded).")
    return ""


def answer_content(form):
    if form == "json":
        return "application/json", {"schema": {}}
    if form == "file":
        return "application/octet-stream", {"schema": {"type": "string",
                                                       "contentMediaType": "application/octet-stream"}}
    if form == "text":
        return "text/plain", {"schema": {"type": "string"}}
    return "*/*", {"schema": {}}  # an answer form this tool does not know yet


ANSWER_WORDS = {
    "json": "a JSON document (application/json)",
    "text": "a text (text/plain)",
    "file": "a download (application/octet-stream), its file name in the header "
            "Content-Disposition: attachment; filename= <name>",
    "redirect": "a redirect (Location header, 302)",
    "none": "no answer body",
}


def failures_of(row):
    """(what went wrong, the error answer form) for each failure the row can meet."""
    intake = row["intake"]
    failures = []
    if intake == "json":  # only a JSON body can be absent or fail to parse
        failures += [("a body that is absent", row["absentBody"]), ("a body that does not parse", row["bad_body"])]
    if intake != "none":  # a code that reads nothing checks nothing
        failures.append(("a request that the checks refuse", row["refused"]))
    if row["request"] != 0 and row["response"] != 0:  # only an awaited daemon answer can be missing
        failures.append(("no answer of the core daemon in time", row["noAnswer"]))
    return failures


def responses(row):
    answer = row["answer"]
    errors = failures_of(row)

    ok = {"description": f"The answer: {ANSWER_WORDS.get(answer, answer)}.", "content": {}}
    result = {}
    if answer == "redirect":
        result["302"] = {"description": "The answer: a redirect to the Location header's page, with "
                                        "Set-Cookie lines when the code signs a user in.",
                         "headers": {"Location": {"schema": {"type": "string"}}}}
    elif answer != "none":
        media, content = answer_content(answer)
        ok["content"][media] = content
        if answer == "file":
            ok["headers"] = {"Content-Disposition": {
                "description": "attachment; filename= <name> (one blank after filename=, no quotes)",
                "schema": {"type": "string"}}}
    # The failures, grouped by what they answer.
    failures = {}
    for what, form in errors:
        failures.setdefault(form, []).append(what)
    for form, media in ERROR_TYPES.items():
        if form not in failures:
            continue
        ok["description"] += f" On {' or '.join(failures[form])}: {error_text(form)}."
        entry = ok["content"].setdefault(media, {"schema": {"type": "string"} if form == "text" else {}})
        entry.setdefault("examples", {})["error"] = {"summary": "the generic error answer",
                                                    "value": ERROR_BODIES[form]}
    if answer == "none":
        ok["description"] = "The code writes no answer body."
    elif answer == "redirect":
        ok["description"] = ok["description"].replace(f"The answer: {ANSWER_WORDS[answer]}.", "The generic error answer in place of the redirect.")
    if ok["content"] or answer != "redirect":
        if not ok["content"]:
            del ok["content"]
        result["200"] = ok
    if "none" in failures or answer == "none":
        causes = failures.get("none", []) + (["every request"] if answer == "none" else [])
        result["500"] = {"description": f"No answer at all on {' or '.join(causes)}: the web server "
                                        "reports the empty CGI answer."}
    if row["right"] != "public":
        result["401"] = {"$ref": "#/components/responses/Unauthorized"}
    if row["right"] not in ("public", "signed-in"):
        result["403"] = {"$ref": "#/components/responses/Forbidden"}
    return result


def operation_id(method, code):
    return method + "_" + re.sub(r"[^A-Za-z0-9]+", "_", code.strip("/"))


def operation(row, method):
    lines = [f"Right: {right_text(row['right'])}."]
    words = request_text(row, method)
    if words:
        lines.append(words)
    op = {
        "tags": [row["module"]],
        "summary": row["description"] or row["code"],
        "operationId": operation_id(method, row["code"]),
        "description": "\n\n".join(lines),
        "x-right": row["right"],
        "x-intake": row["intake"],
        "x-answer": row["answer"],
        "x-handler": row["handler"],
    }
    if row["right"] == "public":
        op["security"] = []
    if method == "post":
        body = post_body(row)
        if body:
            op["requestBody"] = body
    elif row["intake"] in ("json", "number"):
        example = json.dumps(json_example(row["members"]), separators=(",", ":")) if row["intake"] == "json" else "0"
        op["x-query-example"] = query_of(example)
    op["responses"] = responses(row)
    return op


INFO_DESCRIPTION = f"""\
The recorder's web back end: one CGI program, webcgi, that the web server runs once per request.
Each path is one request code under the CGI script {CGI_SCRIPT}: {CGI_SCRIPT}/6100 is the code
/6100. The handler of a code receives one request text:

- GET: the query, at most {QUERY_LIMIT} characters, with %22 turned into a double quote and no other
  decoding, so a JSON request goes as ?{{%22portId%22:3}}.
- POST with Content-Type application/json or application/x-www-form-urlencoded: the body, handed on
  undecoded, at most {BODY_LIMIT} characters in 128 lines. Other content types are not served.
- POST with multipart/form-data: the upload codes; their request text names the uploaded file.

A request that cannot be parsed, that fails its checks or whose code no handler claims usually
gets no answer body at all, which the web server reports as 500; each code says which of its
failures answer the generic error instead: the text CGI ERROR, or {{status:"CGI ERROR"}} sent as
application/json (not strict JSON).

Signing in: POST /1000 with {{"userName": ..., "md5": <MD5 digest of the password, hexadecimal>}}.
A successful answer sets the HttpOnly session cookie sessionId, which every code but the public
ones needs: without a live session a code answers 401, with a session whose account lacks the
code's right 403. /1014 signs off. A recorder whose web server authenticates by itself sets the
config parameter session_guard to 0: then no session is needed.

This document is generated from the request rows (webcgi --catalogue): every code has its
module as its tag, and x-right, x-intake, x-answer and x-handler give the row's right, intake form,
answer form and handler.
"""


def document(catalogue):
    modules = []
    for row in catalogue:
        if row["module"] not in modules:
            modules.append(row["module"])
    counts = {m: sum(1 for r in catalogue if r["module"] == m) for m in modules}
    paths = {}
    for row in catalogue:
        code = row["code"]
        if not code.startswith("/"):
            raise SystemExit(f"openapi: request code {code!r} does not start with /")
        path = CGI_SCRIPT + code
        if path in paths:
            raise SystemExit(f"openapi: request code {code} is listed twice")
        paths[path] = {"get": operation(row, "get"), "post": operation(row, "post")}
    refusal = {"text/plain": {"schema": {"type": "string", "maxLength": 0}}}
    return {
        "openapi": "3.1.0",
        "info": {
            "title": "Recorder web API (webcgi)",
            "version": "1",
            "summary": f"{len(catalogue)} request codes of the recorder's CGI program",
            "description": INFO_DESCRIPTION,
        },
        "servers": [{"url": "/", "description": "the recorder's web server"}],
        "security": [{"session": []}],
        "tags": [{"name": m, "description": f"The {counts[m]} request codes of the {m} module."}
                 for m in modules],
        "paths": paths,
        "components": {
            "securitySchemes": {"session": {
                "type": "apiKey", "in": "cookie", "name": "sessionId",
                "description": "The session cookie (32 digits, HttpOnly) that a successful sign-in "
                               "(/1000) sets; /1014 ends the session."}},
            "responses": {
                "Unauthorized": {"description": "No live session: the code did nothing.",
                                 "content": refusal},
                "Forbidden": {"description": "The session's account lacks the code's right: the code "
                                             "did nothing.", "content": refusal},
            },
        },
    }


def read_catalogue(argv):
    if len(argv) == 4 and argv[1] == "--webcgi":
        printed = subprocess.run([argv[2], "--catalogue"], stdout=subprocess.PIPE, check=True)
        return json.loads(printed.stdout)
    if len(argv) == 3:
        source = sys.stdin if argv[1] == "-" else open(argv[1], encoding="utf-8")
        with source:
            return json.load(source)
    return None


def main(argv):
    catalogue = read_catalogue(argv)
    if catalogue is None:
        print("usage: openapi.py CATALOGUE.json|- OUTPUT.json|-\n"
              "       openapi.py --webcgi PROGRAM OUTPUT.json|-", file=sys.stderr)
        return 2
    output = argv[-1]
    text = json.dumps(document(catalogue), indent=1, ensure_ascii=False) + "\n"
    if output == "-":
        sys.stdout.write(text)
    else:
        # Written whole under a temporary name, then renamed: a build cut short leaves no half file.
        temporary = output + ".new"
        with open(temporary, "w", encoding="utf-8") as out:
            out.write(text)
        os.replace(temporary, output)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
