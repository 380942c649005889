#!/usr/bin/env python3
"""Reads an Excel workbook with openpyxl (a reader independent of the program) and prints what the
export tests check, as JSON: each sheet's name, size, frozen cell, header, column widths, a few
rows (values with their types) and its charts."""
import datetime
import json
import sys

import openpyxl


def cell(value):
    if isinstance(value, datetime.datetime):
        return {"datetime": value.isoformat(timespec="seconds")}
    return value


def main(path, rows_wanted):
    book = openpyxl.load_workbook(path)  # not read-only: charts and widths are read too
    out = {"sheets": []}
    for ws in book.worksheets:
        rows = list(ws.iter_rows(values_only=True))
        picked = {str(i): [cell(v) for v in rows[i]] for i in rows_wanted if i < len(rows)}
        if rows:
            picked["last"] = [cell(v) for v in rows[-1]]
        charts = []
        for chart in ws._charts:
            title = None
            if chart.title is not None and chart.title.tx is not None and chart.title.tx.rich is not None:
                title = "".join(r.t for p in chart.title.tx.rich.p for r in (p.r or []))
            charts.append({"type": type(chart).__name__, "title": title, "series": len(chart.series),
                           "refs": [s.yVal.numRef.f for s in chart.series if s.yVal is not None]})
        out["sheets"].append({
            "name": ws.title,
            "rows": len(rows),
            "frozen": ws.freeze_panes,
            "widths": {k: v.width for k, v in ws.column_dimensions.items() if v.width},
            "picked": picked,
            "charts": charts,
        })
    json.dump(out, sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    main(sys.argv[1], [int(a) for a in sys.argv[2:]])
