#!/usr/bin/env python3
# Draws packaging/icons/virelle.svg: the CIE 1931 spectral locus, from the
# colour-matching functions in data/, as a fan of wedges from the D65 white
# point, each shaded between the display colours of its two ends, whitened
# towards the middle, on a light rounded tile. 128 units square; the outline
# is a Catmull-Rom curve through the chosen wavelengths. Run it again after
# changing it; the SVG is what the build and the install use.
import csv, os
here=os.path.dirname(os.path.abspath(__file__))
rows=list(csv.DictReader(open(os.path.join(here,'..','..','data','cie1931_2deg_1nm.csv'))))
xyz={int(r['wavelength_nm']):(float(r['x_bar']),float(r['y_bar']),float(r['z_bar'])) for r in rows}
def chroma(w):
    X,Y,Z=xyz[w]; s=X+Y+Z; return (X/s,Y/s)
def m(p):
    x,y=p
    return (14.5+x/0.75*100, 117-y/0.85*102)
def srgb_of(X,Y,Z):
    r= 3.2406*X-1.5372*Y-0.4986*Z
    g=-0.9689*X+1.8758*Y+0.0415*Z
    b= 0.0557*X-0.2040*Y+1.0570*Z
    mn=min(r,g,b)
    if mn<0: r,g,b=r-mn,g-mn,b-mn
    mx=max(r,g,b); r,g,b=r/mx,g/mx,b/mx
    enc=lambda c: 12.92*c if c<=0.0031308 else 1.055*c**(1/2.4)-0.055
    return tuple(round(255*enc(c)) for c in (r,g,b))
def col_w(w):
    X,Y,Z=xyz[w]; return srgb_of(X,Y,Z)
def hexc(c): return '#%02x%02x%02x'%c
wls=[400,445,460,468,474,479,483,487,491,495,499,504,510,516,522,530,540,550,560,570,580,590,600,615,640,700]
P=[m(chroma(w)) for w in wls]
C=[col_w(w) for w in wls]
# purple line: mixtures of 700 and 400
X7,Y7,Z7=xyz[700]; X4,Y4,Z4=xyz[400]
s7=sum(xyz[700]); s4=sum(xyz[400])
purple=[]
for t in (0.25,0.5,0.75):
    # chromaticity linear mix
    a=(1-t); x=a*chroma(700)[0]+t*chroma(400)[0]; y=a*chroma(700)[1]+t*chroma(400)[1]
    # colour: mix XYZ normalized to unit sum
    Xm=a*X7/s7+t*X4/s4; Ym=a*Y7/s7+t*Y4/s4; Zm=a*Z7/s7+t*Z4/s4
    purple.append((m((x,y)), srgb_of(Xm,Ym,Zm)))
ring=list(zip(P,C))+purple
W=m((0.3127,0.3290))
# smooth outline: Catmull-Rom through the curved part, straight purple line
curve=P
def cr(points):
    d="M%.2f %.2f"%points[0]
    n=len(points)
    for i in range(n-1):
        p0=points[max(i-1,0)]; p1=points[i]; p2=points[i+1]; p3=points[min(i+2,n-1)]
        c1=(p1[0]+(p2[0]-p0[0])/6, p1[1]+(p2[1]-p0[1])/6)
        c2=(p2[0]-(p3[0]-p1[0])/6, p2[1]-(p3[1]-p1[1])/6)
        d+=" C%.2f %.2f %.2f %.2f %.2f %.2f"%(c1+c2+p2)
    return d+" Z"
outline=cr(curve)
out=[]
out.append('<svg xmlns="http://www.w3.org/2000/svg" width="128" height="128" viewBox="0 0 128 128">')
out.append('  <title>Virelle</title>')
out.append('  <!-- The CIE 1931 chromaticity horseshoe on a light tile: a fan of wedges from the white point,')
out.append('       each shaded between the display colours of its two spectral ends, whitened towards the middle. -->')
out.append('  <defs>')
n=len(ring)
for i in range(n):
    (p,c)=ring[i]; (q,d)=ring[(i+1)%n]
    out.append('    <linearGradient id="w%d" gradientUnits="userSpaceOnUse" x1="%.2f" y1="%.2f" x2="%.2f" y2="%.2f"><stop offset="0" stop-color="%s"/><stop offset="1" stop-color="%s"/></linearGradient>'%(i,p[0],p[1],q[0],q[1],hexc(c),hexc(d)))
out.append('    <radialGradient id="white" gradientUnits="userSpaceOnUse" cx="%.2f" cy="%.2f" r="46"><stop offset="0" stop-color="#ffffff" stop-opacity="0.95"/><stop offset="0.45" stop-color="#ffffff" stop-opacity="0.45"/><stop offset="1" stop-color="#ffffff" stop-opacity="0"/></radialGradient>'%W)
out.append('    <linearGradient id="tile" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#ffffff"/><stop offset="1" stop-color="#e9eef4"/></linearGradient>')
out.append('  </defs>')
out.append('  <rect x="4" y="4" width="120" height="120" rx="22" fill="url(#tile)" stroke="#b8c2cf" stroke-width="2"/>')
out.append('  <path d="%s" fill="#b0b0b0"/>'%outline)
for i in range(n):
    (p,c)=ring[i]; (q,d)=ring[(i+1)%n]
    out.append('  <path d="M%.2f %.2f L%.2f %.2f L%.2f %.2f Z" fill="url(#w%d)" stroke="url(#w%d)" stroke-width="0.8" stroke-linejoin="round"/>'%(W[0],W[1],p[0],p[1],q[0],q[1],i,i))
# cover the curve's bulge between polygon edges and the smooth outline: the smooth outline lies close to the polygon
out.append('  <path d="%s" fill="url(#white)"/>'%outline)
out.append('  <path d="%s" fill="none" stroke="#2b3340" stroke-width="3.5" stroke-linejoin="round"/>'%outline)
out.append('</svg>')
open(os.path.join(here,'virelle.svg'),'w').write("\n".join(out)+"\n")
